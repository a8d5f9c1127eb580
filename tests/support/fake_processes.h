// Scripted processes. Tests set the hooks; an unset hook fails the call.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/failure.h"
#include "platform/processes.h"
#include "support/event_log.h"

namespace orvel::testing {

class FakeProcesses final : public Processes {
 public:
  explicit FakeProcesses(EventLog& log) : log_(log) {}
  std::function<std::unique_ptr<Process>(const std::string&, const std::string&)> start;
  std::function<void(Process&)> terminate_tree;

  std::unique_ptr<Process> StartRedirected(const std::string& executable,
                                           const std::string& command_line) override {
    log_.Add("process started: " + executable);
    if (!start) throw InvalidOperationFailure("no process scripted");
    return start(executable, command_line);
  }
  void TerminateTree(Process& process) override {
    log_.Add("process tree terminated");
    if (terminate_tree) terminate_tree(process);
  }

 private:
  EventLog& log_;
};

}  // namespace orvel::testing
