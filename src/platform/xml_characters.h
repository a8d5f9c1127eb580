// The characters of a whole XML document, judged apart from its reader: a reader may stop at
// U+0000 or at a broken code unit and call the part before it the document, so the rest would go
// unjudged. U+0000 is never an XML character and an encoding error anywhere is one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace orvel {

// The characters of UTF-8 text, a leading byte-order mark not counted. An XmlFailure when the
// bytes are no UTF-8 (a truncated or overlong sequence, a surrogate) or hold U+0000.
std::size_t CountXmlCharactersOfUtf8(std::span<const std::uint8_t> text);

// The characters of text in a byte encoding that the reader checks itself (UTF-8, or a
// single-byte encoding that a declaration names): each byte that starts a UTF-8 sequence is one,
// a leading UTF-8 byte-order mark not counted. An XmlFailure for a zero byte, which is U+0000 in
// every such encoding.
std::size_t CountXmlCharactersOfByteEncoding(std::span<const std::uint8_t> text);

// The characters of UTF-16 text in the given byte order, a leading byte-order mark not counted.
// An XmlFailure for an odd byte at the end, a surrogate without its partner, or U+0000.
std::size_t CountXmlCharactersOfUtf16(std::span<const std::uint8_t> text, bool big_endian);

}  // namespace orvel
