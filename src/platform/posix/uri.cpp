// Placeholder until this stand-in facility lands.
#include "platform/failure.h"
#include "platform/posix/facilities.h"

namespace orvel::posix {
namespace {

class UnavailableUriParser final : public UriParser {
 public:
  std::optional<Uri> ParseAbsolute(std::string_view) override {
    throw NotSupportedFailure("This stand-in facility is not built yet.");
  }
};

}  // namespace

std::unique_ptr<UriParser> CreateUriParser() { return std::make_unique<UnavailableUriParser>(); }

}  // namespace orvel::posix
