// Placeholder until this stand-in facility lands.
#include "platform/failure.h"
#include "platform/posix/facilities.h"

namespace orvel::posix {
namespace {

class UnavailableHttps final : public Https {
 public:
  std::unique_ptr<HttpClient> CreateClient(const HttpClientSettings&) override {
    throw NotSupportedFailure("This stand-in facility is not built yet.");
  }
};

}  // namespace

std::unique_ptr<Https> CreateHttps() { return std::make_unique<UnavailableHttps>(); }

}  // namespace orvel::posix
