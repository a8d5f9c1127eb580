// Small text helpers shared by the core and the backends. Texts are UTF-8.
#pragma once

#include <string>
#include <string_view>

namespace orvel {

// True for every code point of the Unicode White_Space set.
bool IsUnicodeWhiteSpace(char32_t code_point);

// True when the text is empty or made only of Unicode white space. Bytes that are not valid
// UTF-8 count as other characters.
bool IsBlank(std::string_view text);

// True when the text holds at least one Unicode white-space character.
bool ContainsWhiteSpace(std::string_view text);

// Removes Unicode white space from both ends.
std::string_view TrimWhiteSpace(std::string_view text);

// ASCII letters folded to lower case; every other byte unchanged.
std::string AsciiLower(std::string_view text);
bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b);

}  // namespace orvel
