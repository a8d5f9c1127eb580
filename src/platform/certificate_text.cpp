#include "platform/certificate_text.h"

#include <string>

namespace orvel {
namespace {

constexpr std::string_view kPemHeader = "-----BEGIN CERTIFICATE-----";
constexpr std::string_view kPemFooter = "-----END CERTIFICATE-----";

bool IsBlankCharacter(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::string_view TrimBlanks(std::string_view text) {
  while (!text.empty() && IsBlankCharacter(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlankCharacter(text.back())) text.remove_suffix(1);
  return text;
}

int Base64Value(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

// The Base64 body of the text: inside one CERTIFICATE armour, or the whole text without one.
std::string_view Base64Body(std::string_view text) {
  text = TrimBlanks(text);
  if (text.starts_with(kPemHeader) && text.ends_with(kPemFooter) &&
      text.size() >= kPemHeader.size() + kPemFooter.size()) {
    text.remove_prefix(kPemHeader.size());
    text.remove_suffix(kPemFooter.size());
  }
  return text;
}

// Strict Base64 with padding; white space between the characters is skipped.
std::optional<std::vector<std::uint8_t>> DecodeBase64(std::string_view text) {
  std::string characters;
  for (const char c : text) {
    if (!IsBlankCharacter(c)) characters.push_back(c);
  }
  if (characters.size() % 4 != 0) return std::nullopt;
  // Padding: one or two '=' that end the last group.
  const std::size_t padding = characters.ends_with("==") ? 2 : characters.ends_with("=") ? 1 : 0;
  std::vector<std::uint8_t> bytes;
  for (std::size_t start = 0; start < characters.size(); start += 4) {
    std::uint32_t group = 0;
    for (std::size_t i = start; i < start + 4; ++i) {
      const bool is_padding = i >= characters.size() - padding;
      const int value = is_padding ? 0 : Base64Value(characters[i]);
      if (value < 0) return std::nullopt;
      group = group << 6 | static_cast<std::uint32_t>(value);
    }
    bytes.push_back(static_cast<std::uint8_t>(group >> 16));
    bytes.push_back(static_cast<std::uint8_t>(group >> 8));
    bytes.push_back(static_cast<std::uint8_t>(group));
  }
  bytes.resize(bytes.size() - padding);
  return bytes;
}

}  // namespace

bool IsOneDerElement(std::span<const std::uint8_t> bytes) {
  if (bytes.size() < 2) return false;
  std::size_t header = 2;
  std::uint64_t length = bytes[1];
  if (length & 0x80) {
    // The long form; DER has no indefinite length (0x80), and a certificate needs no more than
    // four length bytes.
    const std::size_t count = length & 0x7F;
    if (count == 0 || count > 4 || bytes.size() < header + count) return false;
    length = 0;
    for (std::size_t i = 0; i < count; ++i) length = length << 8 | bytes[header + i];
    header += count;
  }
  return bytes.size() - header == length;
}

std::optional<std::vector<std::uint8_t>> DecodeCertificateText(std::string_view text) {
  return DecodeBase64(Base64Body(text));
}

}  // namespace orvel
