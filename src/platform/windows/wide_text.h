// Strict conversions between the core's UTF-8 and the UTF-16 of the Windows calls.
#pragma once

#include <string>
#include <string_view>

namespace orvel::windows {

// Invalid UTF-8 (or an unpaired surrogate in UTF-16) is an ArgumentFailure naming "text".
std::wstring ToWide(std::string_view text);
std::string ToUtf8(std::wstring_view text);

// A path for a Windows call; a NUL inside it is an ArgumentFailure naming "path".
std::wstring ToWidePath(std::string_view path);

}  // namespace orvel::windows
