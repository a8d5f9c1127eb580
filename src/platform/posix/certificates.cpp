// Placeholder until this stand-in facility lands.
#include "platform/failure.h"
#include "platform/posix/facilities.h"

namespace orvel::posix {
namespace {

class UnavailableCertificates final : public Certificates {
 public:
  std::unique_ptr<Certificate> Decode(std::span<const std::uint8_t>) override {
    throw NotSupportedFailure("This stand-in facility is not built yet.");
  }
  std::unique_ptr<CertificateStore> OpenMachineTrustedPeople(StoreAccess) override {
    throw NotSupportedFailure("This stand-in facility is not built yet.");
  }
};

}  // namespace

std::unique_ptr<Certificates> CreateCertificates() {
  return std::make_unique<UnavailableCertificates>();
}

}  // namespace orvel::posix
