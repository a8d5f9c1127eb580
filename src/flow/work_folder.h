// The per-run work folder in the user's temporary folder.
#pragma once

#include <string>

#include "platform/platform.h"

namespace orvel {

// Makes a new folder "Orvel-Install-<32 hex digits>" and refuses it when it is a reparse point.
std::string CreateTemporaryDirectory(Platform& platform);

// Deletes the folder with everything in it; input/output and access-denied failures are
// swallowed.
void TryDeleteTemporaryDirectory(Platform& platform, const std::string& path);

}  // namespace orvel
