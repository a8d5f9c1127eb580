// Child processes: windowless starts with redirected streams, elevated starts, waits and
// process trees.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

namespace orvel {

// An asynchronous read of one stream to its end, started when it is made. Releasing it before
// it finished closes the program's end of the stream and drops the text.
class StreamReader {
 public:
  virtual ~StreamReader() = default;
  // Waits until the writing ends of the stream are closed and returns the whole text; a failure
  // of the read goes on from here.
  virtual std::string WaitForText() = 0;
};

// A started process; its handle is released with this object.
class Process {
 public:
  virtual ~Process() = default;
  // True when the process exited within the time-out.
  virtual bool WaitForExit(std::chrono::milliseconds timeout) = 0;
  virtual bool HasExited() = 0;
  // The exit code of an exited process.
  virtual std::int32_t ExitCode() = 0;
  // Readers of the redirected output and error streams; each may be started once.
  virtual std::unique_ptr<StreamReader> ReadOutputToEnd() = 0;
  virtual std::unique_ptr<StreamReader> ReadErrorToEnd() = 0;
};

class Processes {
 public:
  virtual ~Processes() = default;
  // Starts the executable directly, with no window, the input stream inherited and the output
  // and error streams redirected to pipes. The command line is written by the Windows rules
  // and begins with the executable. Null when the start yields no process; a failed start is
  // a PlatformFailure with its Windows error code.
  virtual std::unique_ptr<Process> StartRedirected(const std::string& executable,
                                                   const std::string& command_line) = 0;
  // Ends the process and then each of its descendants. Refused with an
  // InvalidOperationFailure when the tree holds the calling process; a process that has ended
  // counts as ended; failures to end processes are raised together as one AggregateFailure
  // once all were tried.
  virtual void TerminateTree(Process& process) = 0;
};

class Elevation {
 public:
  virtual ~Elevation() = default;
  // Starts the executable through the shell with the verb "runas", a hidden window and the
  // parameter line (Windows rules, without the executable). Returns once the prompt has been
  // answered; null when the shell gave no process. A declined prompt is a PlatformFailure with
  // code 1223; error 120 or a missing shell function is a NotSupportedFailure.
  virtual std::unique_ptr<Process> StartElevated(const std::string& executable,
                                                 const std::string& parameters) = 0;
  // Whether the built-in Administrators group is present and enabled in this process's token;
  // a failed check is a SecurityFailure.
  virtual bool IsAdministrator() = 0;
};

}  // namespace orvel
