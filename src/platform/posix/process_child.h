// The stand-in's child process, shared by the process and elevation facilities.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/posix/file_descriptor.h"
#include "platform/posix/process_pump.h"
#include "platform/processes.h"

namespace orvel::posix {

// Where the child's standard streams go.
enum class ChildStreams {
  kInherited,            // all three as the program has them
  kOutputAndErrorPiped,  // input inherited, output and error to pipes the program reads
  kNullDevice,           // all three on /dev/null
};

// A process started with posix_spawn and watched through a pidfd. An exited child stays a
// zombie while this object lives, so its pid cannot be reused under us; it is reaped when the
// object is released. A child that still runs then is left running, as on Windows.
class ChildProcess final : public Process {
  // Only Start makes a child.
  class StartKey {
    friend ChildProcess;
    StartKey() = default;
  };

 public:
  // Starts the executable with the arguments (the first is the program name it sees); the pump
  // drains piped streams. A failed start is a PlatformFailure with the Windows error code that
  // matches the errno.
  static std::unique_ptr<ChildProcess> Start(const std::string& executable,
                                             const std::vector<std::string>& arguments,
                                             ChildStreams streams,
                                             std::shared_ptr<StreamPump> pump = nullptr);
  ChildProcess(StartKey, pid_t pid, Descriptor pidfd, Descriptor output, Descriptor error,
               std::shared_ptr<StreamPump> pump);
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;
  ~ChildProcess() override;

  bool WaitForExit(std::chrono::milliseconds timeout) override;
  bool HasExited() override;
  // A child ended by a signal reports 128 plus the signal number, as a shell does; never 0.
  std::int32_t ExitCode() override;
  std::unique_ptr<StreamReader> ReadOutputToEnd() override;
  std::unique_ptr<StreamReader> ReadErrorToEnd() override;

  // Waits for the exit with no time limit.
  void WaitForExitWithoutLimit();
  // Ends the child and then each of its descendants (see process_tree.h).
  void TerminateTree();
  pid_t pid() const { return pid_; }

 private:
  // Waits up to timeout_ms (-1: no limit) for the exit; true once it has happened.
  bool PollExit(int timeout_ms);
  bool CollectExit();

  pid_t pid_;
  Descriptor pidfd_;
  Descriptor output_;
  Descriptor error_;
  std::shared_ptr<StreamPump> pump_;
  std::optional<std::int32_t> exit_code_;
  bool kill_sent_ = false;
};

}  // namespace orvel::posix
