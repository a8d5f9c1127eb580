// The one normalised address form that both backends' address parsers write, so that the two
// programs judge addresses alike.
#pragma once

#include <string>
#include <string_view>

#include "platform/uri.h"

namespace orvel {

// Bytes outside printable ASCII and the characters never safe in an address become upper-case
// %XX escapes; everything else, escapes included, stays as written.
std::string EscapeUnsafeAddressCharacters(std::string_view text);

// scheme "://" [user information "@"] host, then `port_text` (empty, or ":" and a port that is
// not the scheme's default), path, ["?" query], ["#" fragment].
std::string WriteNormalisedAddress(const Uri& parts, std::string_view port_text);

}  // namespace orvel
