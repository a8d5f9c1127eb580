// The stand-in's process facility: posix_spawn from a Windows command line split back by the
// Windows rules, pipes for the output and error streams, and trees through /proc.
#include "platform/command_line.h"
#include "platform/failure.h"
#include "platform/posix/facilities.h"
#include "platform/posix/process_child.h"

namespace orvel::posix {
namespace {

class StandInProcesses final : public Processes {
 public:
  std::unique_ptr<Process> StartRedirected(const std::string& executable,
                                           const std::string& command_line) override {
    return ChildProcess::Start(executable, SplitWindowsCommandLine(command_line),
                               ChildStreams::kOutputAndErrorPiped);
  }

  void TerminateTree(Process& process) override {
    auto* child = dynamic_cast<ChildProcess*>(&process);
    if (child == nullptr) {
      throw ArgumentFailure("process", "The process was not started by this platform.");
    }
    child->TerminateTree();
  }
};

}  // namespace

std::unique_ptr<Processes> CreateProcesses() { return std::make_unique<StandInProcesses>(); }

}  // namespace orvel::posix
