#include "platform/text.h"

#include <cstddef>
#include <optional>

namespace orvel {
namespace {

struct DecodedCodePoint {
  char32_t value;
  std::size_t length;
};

// Decodes one UTF-8 sequence at the start of the text; nothing for an invalid one.
std::optional<DecodedCodePoint> DecodeUtf8(std::string_view text) {
  const auto lead = static_cast<unsigned char>(text[0]);
  if (lead < 0x80) return DecodedCodePoint{lead, 1};
  std::size_t length = 0;
  char32_t value = 0;
  if ((lead & 0xE0) == 0xC0) {
    length = 2;
    value = lead & 0x1F;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3;
    value = lead & 0x0F;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4;
    value = lead & 0x07;
  } else {
    return std::nullopt;
  }
  if (text.size() < length) return std::nullopt;
  for (std::size_t i = 1; i < length; ++i) {
    const auto next = static_cast<unsigned char>(text[i]);
    if ((next & 0xC0) != 0x80) return std::nullopt;
    value = (value << 6) | (next & 0x3F);
  }
  // An overlong form is no UTF-8, so an overlong space never passes for white space.
  static constexpr char32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
  if (value < kSmallest[length]) return std::nullopt;
  return DecodedCodePoint{value, length};
}

// Length in bytes of the white-space character at the start of the text, or 0.
std::size_t LeadingWhiteSpaceLength(std::string_view text) {
  const auto decoded = DecodeUtf8(text);
  return decoded && IsUnicodeWhiteSpace(decoded->value) ? decoded->length : 0;
}

// Length in bytes of the white-space character that ends the text, or 0.
std::size_t TrailingWhiteSpaceLength(std::string_view text) {
  for (std::size_t length = 1; length <= 4 && length <= text.size(); ++length) {
    const auto tail = text.substr(text.size() - length);
    const auto decoded = DecodeUtf8(tail);
    if (decoded && decoded->length == length) {
      return IsUnicodeWhiteSpace(decoded->value) ? length : 0;
    }
  }
  return 0;
}

}  // namespace

bool IsUnicodeWhiteSpace(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

bool IsBlank(std::string_view text) { return TrimWhiteSpace(text).empty(); }

bool ContainsWhiteSpace(std::string_view text) {
  while (!text.empty()) {
    if (LeadingWhiteSpaceLength(text) > 0) return true;
    const auto decoded = DecodeUtf8(text);
    text.remove_prefix(decoded ? decoded->length : 1);
  }
  return false;
}

std::string_view TrimWhiteSpace(std::string_view text) {
  while (!text.empty()) {
    const std::size_t length = LeadingWhiteSpaceLength(text);
    if (length == 0) break;
    text.remove_prefix(length);
  }
  while (!text.empty()) {
    const std::size_t length = TrailingWhiteSpaceLength(text);
    if (length == 0) break;
    text.remove_suffix(length);
  }
  return text;
}

std::string AsciiLower(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lower;
}

bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && AsciiLower(a) == AsciiLower(b);
}

}  // namespace orvel
