// Scripted certificates and store. Tests set the hooks; an unset hook fails the call.
#pragma once

#include <functional>
#include <memory>
#include <span>

#include "platform/certificates.h"
#include "platform/failure.h"
#include "support/event_log.h"

namespace orvel::testing {

class FakeCertificates final : public Certificates {
 public:
  explicit FakeCertificates(EventLog& log) : log_(log) {}
  std::function<std::unique_ptr<Certificate>(std::span<const std::uint8_t>)> decode;
  std::function<std::unique_ptr<CertificateStore>(StoreAccess)> open_store;

  std::unique_ptr<Certificate> Decode(std::span<const std::uint8_t> bytes) override {
    log_.Add("certificate decoded");
    if (!decode) throw CryptographicFailure("no certificate scripted");
    return decode(bytes);
  }
  std::unique_ptr<CertificateStore> OpenMachineTrustedPeople(StoreAccess access) override {
    log_.Add(access == StoreAccess::kReadOnly ? "store opened read-only"
                                              : "store opened read-write");
    if (!open_store) throw CryptographicFailure("no store scripted");
    return open_store(access);
  }

 private:
  EventLog& log_;
};

}  // namespace orvel::testing
