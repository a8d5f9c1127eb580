/*
 * Quotes arguments into one Windows command line and splits such a line back. Quoting and
 * splitting mirror each other: a run of backslashes is counted first, and its meaning depends on
 * whether a double quote follows. The program name at the front obeys a simpler rule without
 * escapes, so it is written and read apart from the arguments.
 */
#include "platform/command_line.h"

#include <cstddef>

#include "platform/text.h"

namespace orvel {
namespace {

bool IsSeparator(char c) { return c == ' ' || c == '\t'; }

}  // namespace

std::string QuoteWindowsArgument(std::string_view argument) {
  if (!argument.empty() && !ContainsWhiteSpace(argument) &&
      argument.find('"') == std::string_view::npos) {
    return std::string(argument);
  }
  std::string quoted = "\"";
  std::size_t backslashes = 0;
  for (const char c : argument) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    if (c == '"') {
      // The run is doubled and one more backslash escapes the quote itself: one backslash before a
      // quote becomes three.
      quoted.append(backslashes * 2 + 1, '\\');
    } else {
      quoted.append(backslashes, '\\');
    }
    backslashes = 0;
    quoted.push_back(c);
  }
  // The closing quote comes next, so a trailing run is doubled to keep it from escaping that
  // quote.
  quoted.append(backslashes * 2, '\\');
  quoted.push_back('"');
  return quoted;
}

std::string JoinWindowsArguments(const std::vector<std::string>& arguments) {
  std::string line;
  for (const auto& argument : arguments) {
    if (!line.empty()) line.push_back(' ');
    line += QuoteWindowsArgument(argument);
  }
  return line;
}

std::string BuildWindowsCommandLine(std::string_view executable,
                                    const std::vector<std::string>& arguments) {
  std::string line = "\"" + std::string(executable) + "\"";
  for (const auto& argument : arguments) line += " " + QuoteWindowsArgument(argument);
  return line;
}

std::vector<std::string> SplitWindowsArguments(std::string_view text) {
  std::vector<std::string> arguments;
  std::size_t i = 0;
  while (true) {
    while (i < text.size() && IsSeparator(text[i])) ++i;
    if (i >= text.size()) break;
    std::string argument;
    bool quoted = false;
    while (i < text.size() && (quoted || !IsSeparator(text[i]))) {
      std::size_t backslashes = 0;
      while (i < text.size() && text[i] == '\\') {
        ++backslashes;
        ++i;
      }
      if (i < text.size() && text[i] == '"') {
        argument.append(backslashes / 2, '\\');
        // Three backslashes and a quote give one backslash and a literal quote; two and a quote
        // give one backslash, and the quote opens or closes the quoted part.
        if (backslashes % 2 == 1) {
          argument.push_back('"');
        } else if (quoted && i + 1 < text.size() && text[i + 1] == '"') {
          argument.push_back('"');  // a doubled quote inside quotes stands for one quote
          ++i;
        } else {
          quoted = !quoted;
        }
        ++i;
      } else {
        argument.append(backslashes, '\\');
        // After a run of backslashes no further character is taken here, so that the loop head can
        // first test whether it is a separator that ends the argument.
        if (backslashes == 0 && i < text.size()) argument.push_back(text[i++]);
      }
    }
    arguments.push_back(std::move(argument));
  }
  return arguments;
}

std::vector<std::string> SplitWindowsCommandLine(std::string_view line) {
  std::size_t i = 0;
  std::string program;
  if (i < line.size() && line[i] == '"') {
    ++i;
    while (i < line.size() && line[i] != '"') program.push_back(line[i++]);
    if (i < line.size()) ++i;
  } else {
    while (i < line.size() && !IsSeparator(line[i])) program.push_back(line[i++]);
  }
  std::vector<std::string> arguments = SplitWindowsArguments(line.substr(i));
  arguments.insert(arguments.begin(), std::move(program));
  return arguments;
}

}  // namespace orvel
