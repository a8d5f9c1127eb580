// The stand-in's process facility: posix_spawn from a Windows command line split back by the
// Windows rules, pipes for the output and error streams, and trees through /proc.
#include <mutex>

#include "platform/command_line.h"
#include "platform/failure.h"
#include "platform/posix/process_child.h"
#include "platform/system_facilities.h"

namespace orvel::posix {
namespace {

class StandInProcesses final : public Processes {
 public:
  std::unique_ptr<Process> StartRedirected(const std::string& executable,
                                           const std::string& command_line) override {
    return ChildProcess::Start(executable, SplitWindowsCommandLine(command_line),
                               ChildStreams::kOutputAndErrorPiped, Pump());
  }

  void TerminateTree(Process& process) override {
    auto* child = dynamic_cast<ChildProcess*>(&process);
    if (child == nullptr) {
      throw ArgumentFailure("process", "The process was not started by this platform.");
    }
    child->TerminateTree();
  }

 private:
  // Started with the first child, so that a program that starts none has no extra thread.
  std::shared_ptr<StreamPump> Pump() {
    const std::lock_guard lock(mutex_);
    if (!pump_) pump_ = std::make_shared<StreamPump>();
    return pump_;
  }

  std::mutex mutex_;
  std::shared_ptr<StreamPump> pump_;
};

}  // namespace
}  // namespace orvel::posix

namespace orvel::backend {

std::unique_ptr<Processes> CreateProcesses() { return std::make_unique<posix::StandInProcesses>(); }

}  // namespace orvel::backend
