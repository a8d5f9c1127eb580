// The two package commands: install from the local manifest copy, and the installed version.
#pragma once

#include <optional>
#include <string>

#include "identity/package_version.h"
#include "platform/platform.h"

namespace orvel {

void InstallPackage(Platform& platform, const std::string& manifest_path);

// The version installed for the current user, or nothing when the package is not installed.
std::optional<PackageVersion> ReadInstalledVersion(Platform& platform);

}  // namespace orvel
