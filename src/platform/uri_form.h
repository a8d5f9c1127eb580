// The normalised address form that the address parser writes.
#pragma once

#include <string>
#include <string_view>

#include "platform/uri.h"

namespace orvel {

// The scheme's default port; -1 for a scheme without one.
int DefaultPort(std::string_view scheme);

// Bytes outside printable ASCII and the characters never safe in an address become upper-case
// %XX escapes; everything else, escapes included, stays as written.
std::string EscapeUnsafeAddressCharacters(std::string_view text);

// The path, which begins with "/", without its "." and ".." segments.
std::string RemoveDotSegments(std::string_view path);

// scheme "://" [user information "@"] host [":" port, unless it is the scheme's default], path,
// ["?" query], ["#" fragment].
std::string WriteNormalisedAddress(const Uri& parts);

}  // namespace orvel
