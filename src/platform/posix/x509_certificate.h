// A certificate decoded by OpenSSL from its DER encoding.
#pragma once

#include <openssl/x509.h>

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "platform/certificates.h"

namespace orvel::posix {

struct X509Free {
  void operator()(X509* certificate) const { X509_free(certificate); }
};
using X509Pointer = std::unique_ptr<X509, X509Free>;

class X509Certificate final : public Certificate {
 public:
  X509Certificate(X509Pointer x509, std::vector<std::uint8_t> encoding)
      : x509_(std::move(x509)), encoding_(std::move(encoding)) {}

  // Exactly one DER certificate that fills the whole input; null for anything else.
  static std::unique_ptr<X509Certificate> FromDer(std::span<const std::uint8_t> der);

  std::vector<std::uint8_t> Sha1Thumbprint() const override;
  std::string Subject() const override;
  // A certificate read from bytes never carries a private key.
  bool HasPrivateKey() const override { return false; }
  std::chrono::system_clock::time_point NotBefore() const override;
  std::chrono::system_clock::time_point NotAfter() const override;
  std::vector<CertificateExtension> Extensions() const override;
  std::vector<std::uint8_t> Encoding() const override { return encoding_; }

 private:
  X509Pointer x509_;
  std::vector<std::uint8_t> encoding_;
};

}  // namespace orvel::posix
