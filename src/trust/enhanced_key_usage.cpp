#include "trust/enhanced_key_usage.h"

#include <algorithm>
#include <array>
#include <cstddef>

#include "platform/failure.h"

namespace orvel {
namespace {

constexpr std::uint8_t kSequenceTag = 0x30;
constexpr std::uint8_t kObjectIdentifierTag = 0x06;
constexpr char kExtendedKeyUsageOid[] = "2.5.29.37";
// 1.3.6.1.5.5.7.3.3 in its content octets. An identifier has exactly one well-formed encoding,
// so comparing these octets is comparing the dotted text.
constexpr std::array<std::uint8_t, 8> kCodeSigningOid = {0x2B, 0x06, 0x01, 0x05,
                                                         0x05, 0x07, 0x03, 0x03};

// The texts Windows gives for these decoding errors.
constexpr char kUnexpectedEnd[] = "ASN1 unexpected end of data.";
constexpr char kBadTag[] = "ASN1 bad tag value met.";
constexpr char kCorrupted[] = "ASN1 corrupted data.";

// Reads one element with a definite length (short or long form) and gives its content.
std::span<const std::uint8_t> ReadElement(std::span<const std::uint8_t>& rest,
                                          std::uint8_t expected_tag) {
  if (rest.size() < 2) throw CryptographicFailure(kUnexpectedEnd);
  if (rest[0] != expected_tag) throw CryptographicFailure(kBadTag);
  std::size_t length = rest[1];
  std::size_t header = 2;
  if (length & 0x80) {
    const std::size_t octets = length & 0x7F;
    // The indefinite form and lengths beyond any certificate's size are refused.
    if (octets == 0 || octets > 4) throw CryptographicFailure(kCorrupted);
    if (rest.size() < header + octets) throw CryptographicFailure(kUnexpectedEnd);
    length = 0;
    for (std::size_t i = 0; i < octets; ++i) length = (length << 8) | rest[header + i];
    header += octets;
  }
  if (rest.size() - header < length) throw CryptographicFailure(kUnexpectedEnd);
  const auto content = rest.subspan(header, length);
  rest = rest.subspan(header + length);
  return content;
}

// Content octets of an identifier: at least one sub-identifier, each without a leading 0x80
// and ending in an octet whose top bit is clear.
void CheckObjectIdentifier(std::span<const std::uint8_t> content) {
  if (content.empty() || (content.back() & 0x80)) throw CryptographicFailure(kCorrupted);
  bool starts_sub_identifier = true;
  for (const std::uint8_t octet : content) {
    if (starts_sub_identifier && octet == 0x80) throw CryptographicFailure(kCorrupted);
    starts_sub_identifier = (octet & 0x80) == 0;
  }
}

}  // namespace

bool ListsCodeSigningUsage(std::span<const std::uint8_t> value) {
  std::span<const std::uint8_t> rest = value;
  std::span<const std::uint8_t> identifiers = ReadElement(rest, kSequenceTag);
  if (!rest.empty()) throw CryptographicFailure(kCorrupted);
  while (!identifiers.empty()) {
    const auto identifier = ReadElement(identifiers, kObjectIdentifierTag);
    CheckObjectIdentifier(identifier);
    if (std::ranges::equal(identifier, kCodeSigningOid)) return true;
  }
  return false;
}

bool HasCodeSigningUsage(const std::vector<CertificateExtension>& extensions) {
  return std::ranges::any_of(extensions, [](const CertificateExtension& extension) {
    return extension.oid == kExtendedKeyUsageOid && ListsCodeSigningUsage(extension.value);
  });
}

}  // namespace orvel
