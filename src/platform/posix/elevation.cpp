// Placeholder until this stand-in facility lands.
#include "platform/failure.h"
#include "platform/posix/facilities.h"

namespace orvel::posix {
namespace {

class UnavailableElevation final : public Elevation {
 public:
  std::unique_ptr<Process> StartElevated(const std::string&, const std::string&) override {
    throw NotSupportedFailure("This stand-in facility is not built yet.");
  }
  bool IsAdministrator() override {
    throw NotSupportedFailure("This stand-in facility is not built yet.");
  }
};

}  // namespace

std::unique_ptr<Elevation> CreateElevation() { return std::make_unique<UnavailableElevation>(); }

}  // namespace orvel::posix
