// Windows command lines: one text that the started program splits back into its arguments.
// Both backends start processes from such a line, so quoting faults show on every system.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace orvel {

// Writes one argument so that the standard Windows parsing gives it back unchanged: written as
// it is when it is not empty and holds no white space and no double quote, otherwise in double
// quotes with backslashes doubled before a quote and before the closing quote.
std::string QuoteWindowsArgument(std::string_view argument);

// The arguments quoted and joined with one space.
std::string JoinWindowsArguments(const std::vector<std::string>& arguments);

// A whole command line: the executable path in double quotes, then each argument after one
// space.
std::string BuildWindowsCommandLine(std::string_view executable,
                                    const std::vector<std::string>& arguments);

// Splits arguments by the Windows rules (as the C runtime does for the arguments after the
// program name).
std::vector<std::string> SplitWindowsArguments(std::string_view text);

// Splits a whole command line: the program name (taken up to its closing quote, or up to
// white space, without escapes) and then the arguments.
std::vector<std::string> SplitWindowsCommandLine(std::string_view line);

}  // namespace orvel
