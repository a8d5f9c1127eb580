// Placeholder until this stand-in facility lands.
#include "platform/failure.h"
#include "platform/posix/facilities.h"

namespace orvel::posix {
namespace {

class UnavailableProcesses final : public Processes {
 public:
  std::unique_ptr<Process> StartRedirected(const std::string&, const std::string&) override {
    throw NotSupportedFailure("This stand-in facility is not built yet.");
  }
  void TerminateTree(Process&) override {
    throw NotSupportedFailure("This stand-in facility is not built yet.");
  }
};

}  // namespace

std::unique_ptr<Processes> CreateProcesses() { return std::make_unique<UnavailableProcesses>(); }

}  // namespace orvel::posix
