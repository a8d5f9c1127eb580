// Scripted processes. Tests set the hooks, or script one process with Script(); an unset hook
// fails the call.
#pragma once

#include <chrono>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>

#include "platform/failure.h"
#include "platform/processes.h"
#include "support/event_log.h"

namespace orvel::test_support {

// What a scripted process writes and how it ends.
struct ProcessScript {
  std::string output{};
  std::string error{};
  std::int32_t exit_code = 0;
  bool never_exits = false;
  // Raised when the text of that stream is awaited.
  std::exception_ptr output_failure{};
  std::exception_ptr error_failure{};
};

// Logs "process waited: <ms> ms", "output reader started", "output read", "output reader
// released" (and the same for "error"), and "process released".
class FakeProcess final : public Process {
 public:
  FakeProcess(EventLog& log, ProcessScript script);
  ~FakeProcess() override;

  bool WaitForExit(std::chrono::milliseconds timeout) override;
  bool HasExited() override;
  std::int32_t ExitCode() override;
  std::unique_ptr<StreamReader> ReadOutputToEnd() override;
  std::unique_ptr<StreamReader> ReadErrorToEnd() override;

  // Ends a process that never exits by itself, as a terminated one.
  void End() { ended_ = true; }

 private:
  std::unique_ptr<StreamReader> StartReader(const std::string& stream, bool& started,
                                            const std::string& text,
                                            const std::exception_ptr& failure);

  EventLog& log_;
  ProcessScript script_;
  bool ended_;
  bool output_started_ = false;
  bool error_started_ = false;
};

class FakeProcesses final : public Processes {
 public:
  explicit FakeProcesses(EventLog& log) : log_(log) {}
  std::function<std::unique_ptr<Process>(const std::string&, const std::string&)> start;
  // Unset: a FakeProcess is ended, any other process is left alone.
  std::function<void(Process&)> terminate_tree;
  // What the last start was given.
  std::string last_executable;
  std::string last_command_line;

  // Every start from now on yields a fresh FakeProcess with this script.
  void Script(ProcessScript script);

  std::unique_ptr<Process> StartRedirected(const std::string& executable,
                                           const std::string& command_line) override;
  void TerminateTree(Process& process) override;

 private:
  EventLog& log_;
};

}  // namespace orvel::test_support
