// The stand-in's certificates: OpenSSL's X.509 reader and a folder as the machine's store.
#include "platform/posix/certificate_reader.h"
#include "platform/posix/certificate_store.h"
#include "platform/system_facilities.h"

namespace orvel::posix {
namespace {

class PosixCertificates final : public Certificates {
 public:
  std::unique_ptr<Certificate> Decode(std::span<const std::uint8_t> bytes) override {
    return ReadCertificate(bytes);
  }
  std::unique_ptr<CertificateStore> OpenMachineTrustedPeople(StoreAccess access) override {
    return OpenTrustedPeopleStore(access);
  }
};

}  // namespace
}  // namespace orvel::posix

namespace orvel::backend {

std::unique_ptr<Certificates> CreateCertificates() {
  return std::make_unique<posix::PosixCertificates>();
}

}  // namespace orvel::backend
