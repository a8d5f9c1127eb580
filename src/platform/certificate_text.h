// The two forms of one certificate that both backends' X.509 readers take: its DER encoding,
// one element and nothing after it, or the Base64 text of that inside one CERTIFICATE armour or
// without any, white space between the characters allowed.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace orvel {

// True when the bytes are one DER element, its length as its header declares, and no more.
bool IsOneDerElement(std::span<const std::uint8_t> bytes);

// The DER bytes that the text holds; nothing when it is no such text.
std::optional<std::vector<std::uint8_t>> DecodeCertificateText(std::string_view text);

}  // namespace orvel
