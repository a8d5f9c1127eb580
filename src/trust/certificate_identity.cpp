/*
 * Decides whether a certificate is the pinned publisher's, and whether a collection or the machine
 * store holds that same certificate. ValidateCertificate decodes the bytes and hands the object on
 * only after each test has passed. The lookups then compare store entries with a certificate the
 * caller already holds, first by thumbprint and then by whole encoding. The overloads without a
 * thumbprint parameter forward the build's pinned one, so both forms share one set of rules.
 */
#include "trust/certificate_identity.h"

#include <algorithm>
#include <optional>
#include <string>

#include "identity/package_identity.h"
#include "platform/failure.h"
#include "platform/text.h"
#include "trust/constant_time.h"
#include "trust/enhanced_key_usage.h"
#include "trust/pinned_identity.h"

namespace orvel {
namespace {

constexpr char kNotVerified[] = "The Orvel signing certificate did not pass verification.";

// Writes two uppercase digits per byte, high half first, so 0x3A becomes "3A".
std::string ToHex(const std::vector<std::uint8_t>& bytes) {
  constexpr char kDigits[] = "0123456789ABCDEF";
  std::string hex;
  for (const std::uint8_t byte : bytes) {
    hex.push_back(kDigits[byte >> 4]);
    hex.push_back(kDigits[byte & 0x0F]);
  }
  return hex;
}

std::optional<std::uint8_t> HexDigit(char digit) {
  if (digit >= '0' && digit <= '9') return static_cast<std::uint8_t>(digit - '0');
  if (digit >= 'a' && digit <= 'f') return static_cast<std::uint8_t>(digit - 'a' + 10);
  if (digit >= 'A' && digit <= 'F') return static_cast<std::uint8_t>(digit - 'A' + 10);
  return std::nullopt;
}

// The 20 bytes that 40 hexadecimal digits denote; nothing for any other text.
std::optional<std::vector<std::uint8_t>> ThumbprintBytes(std::string_view digits) {
  // The fixed even length also keeps digits[i + 1] within range in the loop below.
  if (digits.size() != 40) return std::nullopt;
  std::vector<std::uint8_t> bytes;
  for (std::size_t i = 0; i < digits.size(); i += 2) {
    const auto high = HexDigit(digits[i]);
    const auto low = HexDigit(digits[i + 1]);
    if (!high || !low) return std::nullopt;
    // For "3A" the high digit gives 0x30 and the low one 0x0A, together 0x3A.
    bytes.push_back(static_cast<std::uint8_t>(*high << 4 | *low));
  }
  return bytes;
}

void Require(bool passed) {
  if (!passed) throw InvalidOperationFailure(kNotVerified);
}

}  // namespace

std::unique_ptr<Certificate> ValidateCertificate(Platform& platform,
                                                 std::span<const std::uint8_t> bytes,
                                                 std::string_view expected_thumbprint) {
  // From here on the object is released before any failure leaves.
  std::unique_ptr<Certificate> certificate = platform.certificates().Decode(bytes);
  // Runs ahead of the identity tests, so a usage extension that cannot be decoded surfaces as
  // CryptographicFailure even when the thumbprint is wrong. A usage that is merely absent waits
  // for the last test.
  const bool code_signing = HasCodeSigningUsage(certificate->Extensions());
  Require(EqualsIgnoringAsciiCase(ToHex(certificate->Sha1Thumbprint()), expected_thumbprint));
  Require(certificate->Subject() == kPublisher);
  Require(!certificate->HasPrivateKey());
  // The period includes its first instant but not its last: a certificate whose NotAfter equals
  // the current time is refused.
  Require(certificate->NotBefore() <= platform.clock().UtcNow());
  Require(certificate->NotAfter() > platform.clock().UtcNow());
  Require(code_signing);
  return certificate;
}

bool IsExactCertificate(const Certificate& candidate, const Certificate& certificate,
                        std::string_view expected_thumbprint) {
  const auto expected = ThumbprintBytes(expected_thumbprint);
  // An expected text that is not 40 hexadecimal digits matches nothing instead of throwing.
  if (!expected || candidate.Sha1Thumbprint() != *expected) return false;
  return ConstantTimeEquals(candidate.Encoding(), certificate.Encoding());
}

bool ContainsExactCertificate(const std::vector<std::unique_ptr<Certificate>>& collection,
                              const Certificate& certificate,
                              std::string_view expected_thumbprint) {
  // An empty collection gives false. Entries are dereferenced unchecked, so none may be null.
  return std::ranges::any_of(collection, [&](const std::unique_ptr<Certificate>& candidate) {
    return IsExactCertificate(*candidate, certificate, expected_thumbprint);
  });
}

std::unique_ptr<Certificate> ValidateCertificate(Platform& platform,
                                                 std::span<const std::uint8_t> bytes) {
  return ValidateCertificate(platform, bytes, kExpectedCertificateThumbprint);
}

bool ContainsExactCertificate(const std::vector<std::unique_ptr<Certificate>>& collection,
                              const Certificate& certificate) {
  return ContainsExactCertificate(collection, certificate, kExpectedCertificateThumbprint);
}

bool IsMachineCertificateEnrolled(Platform& platform, const Certificate& certificate) {
  // Failures of the three types caught below become "not enrolled"; others pass through to the
  // caller.
  try {
    // The snapshot goes before the store, and the store is closed before the answer leaves.
    const std::unique_ptr<CertificateStore> store =
        platform.certificates().OpenMachineTrustedPeople(StoreAccess::kReadOnly);
    return ContainsExactCertificate(store->Snapshot(), certificate);
  } catch (const CryptographicFailure&) {
    return false;
  } catch (const AccessDeniedFailure&) {
    return false;
  } catch (const SecurityFailure&) {
    return false;
  }
}

}  // namespace orvel
