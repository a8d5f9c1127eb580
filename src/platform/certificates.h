// X.509 certificates and the local machine's Trusted People store.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace orvel {

struct CertificateExtension {
  std::string oid;  // dotted text, such as "2.5.29.37"
  bool critical = false;
  std::vector<std::uint8_t> value;  // the DER value inside the extension's OCTET STRING
};

// A decoded certificate; it holds a system resource that is released with this object.
class Certificate {
 public:
  virtual ~Certificate() = default;
  // The SHA-1 digest of the encoding, as the platform reports it (20 bytes).
  virtual std::vector<std::uint8_t> Sha1Thumbprint() const = 0;
  // The subject as X.500 text with attribute short names, as Windows writes it.
  virtual std::string Subject() const = 0;
  virtual bool HasPrivateKey() const = 0;
  virtual std::chrono::system_clock::time_point NotBefore() const = 0;
  virtual std::chrono::system_clock::time_point NotAfter() const = 0;
  // The extensions in their order in the certificate.
  virtual std::vector<CertificateExtension> Extensions() const = 0;
  // The whole DER encoding.
  virtual std::vector<std::uint8_t> Encoding() const = 0;
};

// An open certificate store; closed when released. Failures are CryptographicFailures with
// the platform's text.
class CertificateStore {
 public:
  virtual ~CertificateStore() = default;
  // Copies of every certificate in the store at this moment.
  virtual std::vector<std::unique_ptr<Certificate>> Snapshot() = 0;
  // Adds the certificate, replacing an existing entry of it.
  virtual void Add(const Certificate& certificate) = 0;
  // Deletes the store's own entry for this certificate; nothing happens when there is none.
  virtual void Remove(const Certificate& certificate) = 0;
};

enum class StoreAccess { kReadOnly, kReadWrite };

class Certificates {
 public:
  virtual ~Certificates() = default;
  // Decodes one plain certificate from DER bytes or their Base64 text, with or without PEM
  // armour. Everything else is a CryptographicFailure with the reader's message.
  virtual std::unique_ptr<Certificate> Decode(std::span<const std::uint8_t> bytes) = 0;
  // Opens the local machine's "TrustedPeople" store. Writing needs an administrator.
  virtual std::unique_ptr<CertificateStore> OpenMachineTrustedPeople(StoreAccess access) = 0;
};

}  // namespace orvel
