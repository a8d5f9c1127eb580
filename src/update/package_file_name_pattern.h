// The name the package file must carry: "Orvel-PrivateTest-", three dot-joined digit runs (the
// captured group) and "-x64.msix", matched as a whole.
#pragma once

#include <optional>
#include <string_view>

namespace orvel {

class PackageFileNamePattern {
 public:
  // The one shared pattern, made on first use.
  static const PackageFileNamePattern& Instance();

  // The text of the captured group when the whole name matches; nothing otherwise. One pass
  // from left to right, no backtracking, and no clock.
  std::optional<std::string_view> Match(std::string_view file_name) const;

  PackageFileNamePattern(const PackageFileNamePattern&) = delete;
  PackageFileNamePattern& operator=(const PackageFileNamePattern&) = delete;

 private:
  PackageFileNamePattern() = default;
};

}  // namespace orvel
