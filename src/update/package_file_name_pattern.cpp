#include "update/package_file_name_pattern.h"

namespace orvel {
namespace {

constexpr std::string_view kPrefix = "Orvel-PrivateTest-";
constexpr std::string_view kSuffix = "-x64.msix";
// The prefix, "0.0.0" and the suffix: no shorter name can match.
constexpr std::size_t kShortestMatch = kPrefix.size() + 5 + kSuffix.size();

bool IsAsciiDigit(char c) { return c >= '0' && c <= '9'; }

// Takes one run of digits at the position; false when there is none.
bool TakeDigits(std::string_view text, std::size_t& position) {
  const std::size_t start = position;
  while (position < text.size() && IsAsciiDigit(text[position])) ++position;
  return position > start;
}

bool Take(std::string_view text, std::size_t& position, std::string_view expected) {
  if (text.substr(position, expected.size()) != expected) return false;
  position += expected.size();
  return true;
}

}  // namespace

const PackageFileNamePattern& PackageFileNamePattern::Instance() {
  static const PackageFileNamePattern pattern;
  return pattern;
}

std::optional<std::string_view> PackageFileNamePattern::Match(std::string_view file_name) const {
  if (file_name.size() < kShortestMatch) return std::nullopt;
  std::size_t position = 0;
  if (!Take(file_name, position, kPrefix)) return std::nullopt;
  const std::size_t group_start = position;
  // A digit run always ends at a dot or a hyphen, so each run is taken whole.
  if (!TakeDigits(file_name, position) || !Take(file_name, position, ".") ||
      !TakeDigits(file_name, position) || !Take(file_name, position, ".") ||
      !TakeDigits(file_name, position)) {
    return std::nullopt;
  }
  const std::size_t group_end = position;
  if (!Take(file_name, position, kSuffix) || position != file_name.size()) return std::nullopt;
  return file_name.substr(group_start, group_end - group_start);
}

}  // namespace orvel
