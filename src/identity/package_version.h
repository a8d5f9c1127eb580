// A package version: two to four non-negative parts, ordered part by part.
#pragma once

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvel {

class PackageVersion {
 public:
  // Reads the text form: two to four parts separated by dots, each a decimal integer from 0
  // to 2147483647 with optional white space around it and an optional sign directly before
  // its digits, never negative. Nothing for any other text.
  static std::optional<PackageVersion> Parse(std::string_view text);

  // Two to four parts, each from 0 to 2147483647.
  explicit PackageVersion(std::vector<std::int32_t> parts);

  const std::vector<std::int32_t>& parts() const { return parts_; }
  // The parts in decimal, joined by dots.
  std::string ToString() const;

  // Part by part; a part that a version lacks orders below every present part.
  friend std::strong_ordering operator<=>(const PackageVersion& a, const PackageVersion& b);
  friend bool operator==(const PackageVersion& a, const PackageVersion& b) = default;

 private:
  std::vector<std::int32_t> parts_;
};

}  // namespace orvel
