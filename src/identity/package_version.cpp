/*
 * Parses, checks, prints and orders package versions. Parse returns nothing for bad text, while
 * the constructor throws for bad parts, so every constructed version holds two to four
 * non-negative numbers. Absent parts are not filled with zeros, which affects both printing and
 * ordering.
 */
#include "identity/package_version.h"

#include <algorithm>
#include <cstddef>

#include "platform/failure.h"

namespace orvel {
namespace {

constexpr std::int64_t kLargestPart = 2147483647;

bool IsVersionWhiteSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

std::optional<std::int32_t> ParsePart(std::string_view text) {
  while (!text.empty() && IsVersionWhiteSpace(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsVersionWhiteSpace(text.back())) text.remove_suffix(1);
  bool negative = false;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  // Catches an empty part, as in "1..2", and a sign with no digits after it.
  if (text.empty()) return std::nullopt;
  std::int64_t value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
    // Tested after each digit, so the 64-bit value never exceeds 21474836479 before the test and
    // cannot overflow, however long the text is.
    if (value > kLargestPart) return std::nullopt;
  }
  // "-0" is accepted as 0, while "-1" is refused.
  if (negative && value != 0) return std::nullopt;
  return static_cast<std::int32_t>(value);
}

}  // namespace

std::optional<PackageVersion> PackageVersion::Parse(std::string_view text) {
  std::vector<std::int32_t> parts;
  while (true) {
    const std::size_t dot = text.find('.');
    const auto part = ParsePart(text.substr(0, dot));
    // The count is tested before the part is added, so "1.2.3.4.5" fails at its fifth part.
    if (!part || parts.size() == 4) return std::nullopt;
    parts.push_back(*part);
    // No further dot means that the part just read was the last. A trailing dot, as in "1.2.",
    // instead leads to one more, empty part and is refused.
    if (dot == std::string_view::npos) break;
    text.remove_prefix(dot + 1);
  }
  if (parts.size() < 2) return std::nullopt;
  return PackageVersion(std::move(parts));
}

PackageVersion::PackageVersion(std::vector<std::int32_t> parts) : parts_(std::move(parts)) {
  const bool valid = parts_.size() >= 2 && parts_.size() <= 4 &&
                     std::all_of(parts_.begin(), parts_.end(), [](auto p) { return p >= 0; });
  if (!valid)
    throw ArgumentFailure("parts", "A package version has two to four non-negative parts.");
}

std::string PackageVersion::ToString() const {
  std::string text;
  for (const auto part : parts_) {
    if (!text.empty()) text.push_back('.');
    text += std::to_string(part);
  }
  return text;
}

// Parts compare as numbers, so 1.10 is above 1.9, and 1.2 is below 1.2.0.
std::strong_ordering operator<=>(const PackageVersion& a, const PackageVersion& b) {
  // Lexicographic order makes an absent part order below every present one.
  return a.parts_ <=> b.parts_;
}

}  // namespace orvel
