// What a validated update manifest offers: the package version and the package address.
#pragma once

#include <cstddef>
#include <string>

#include "identity/package_version.h"
#include "platform/uri.h"

namespace orvel {

class InstallationManifest {
 public:
  InstallationManifest(PackageVersion version, Uri package_uri);

  const PackageVersion& Version() const { return version_; }
  const Uri& PackageUri() const { return package_uri_; }

  std::string ToString() const;
  std::size_t GetHashCode() const;
  friend bool operator==(const InstallationManifest& a, const InstallationManifest& b);

 private:
  PackageVersion version_;
  Uri package_uri_;
};

}  // namespace orvel
