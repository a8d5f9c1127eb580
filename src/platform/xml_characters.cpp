#include "platform/xml_characters.h"

#include "platform/failure.h"

namespace orvel {
namespace {

constexpr char32_t kByteOrderMark = 0xFEFF;

[[noreturn]] void RefuseNul() {
  throw XmlFailure("The XML document holds the character U+0000, which XML never allows.");
}

[[noreturn]] void RefuseEncoding() {
  throw XmlFailure("The XML document holds bytes that are not valid in its encoding.");
}

// Counts one decoded code point, refusing U+0000; a byte-order mark counts only where it does
// not lead.
void Count(char32_t code_point, std::size_t offset, std::size_t& count) {
  if (code_point == 0) RefuseNul();
  if (offset != 0 || code_point != kByteOrderMark) ++count;
}

bool IsSurrogate(char32_t code_point) { return code_point >= 0xD800 && code_point <= 0xDFFF; }

// The length of the UTF-8 sequence that the byte starts; 0 when it starts none.
std::size_t Utf8SequenceLength(std::uint8_t lead) {
  if (lead < 0x80) return 1;
  if ((lead & 0xE0) == 0xC0) return 2;
  if ((lead & 0xF0) == 0xE0) return 3;
  if ((lead & 0xF8) == 0xF0) return 4;
  return 0;
}

}  // namespace

std::size_t CountXmlCharactersOfUtf8(std::span<const std::uint8_t> text) {
  std::size_t count = 0;
  std::size_t i = 0;
  while (i < text.size()) {
    const std::size_t length = Utf8SequenceLength(text[i]);
    if (length == 0 || text.size() - i < length) RefuseEncoding();
    char32_t value = length == 1 ? text[i] : text[i] & (0x7F >> length);
    for (std::size_t k = 1; k < length; ++k) {
      if ((text[i + k] & 0xC0) != 0x80) RefuseEncoding();
      value = (value << 6) | (text[i + k] & 0x3F);
    }
    // An overlong form, a surrogate or a value past Unicode is no UTF-8.
    static constexpr char32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (value < kSmallest[length] || value > 0x10FFFF || IsSurrogate(value)) RefuseEncoding();
    Count(value, i, count);
    i += length;
  }
  return count;
}

std::size_t CountXmlCharactersOfByteEncoding(std::span<const std::uint8_t> text) {
  std::size_t count = 0;
  for (const std::uint8_t byte : text) {
    if (byte == 0) RefuseNul();
    count += (byte & 0xC0) != 0x80 ? 1 : 0;
  }
  const bool mark = text.size() >= 3 && text[0] == 0xEF && text[1] == 0xBB && text[2] == 0xBF;
  return count - (mark ? 1 : 0);
}

std::size_t CountXmlCharactersOfUtf16(std::span<const std::uint8_t> text, bool big_endian) {
  const auto unit_at = [&](std::size_t i) -> char32_t {
    return big_endian ? (text[i] << 8) | text[i + 1] : text[i] | (text[i + 1] << 8);
  };
  if (text.size() % 2 != 0) RefuseEncoding();
  std::size_t count = 0;
  std::size_t i = 0;
  while (i < text.size()) {
    char32_t value = unit_at(i);
    std::size_t length = 2;
    if (value >= 0xD800 && value <= 0xDBFF) {
      const char32_t low = i + 2 < text.size() ? unit_at(i + 2) : 0;
      if (low < 0xDC00 || low > 0xDFFF) RefuseEncoding();
      value = 0x10000 + ((value - 0xD800) << 10) + (low - 0xDC00);
      length = 4;
    } else if (IsSurrogate(value)) {
      RefuseEncoding();
    }
    Count(value, i, count);
    i += length;
  }
  return count;
}

}  // namespace orvel
