// The strict reading of the App Installer update manifest.
#pragma once

#include <cstdint>
#include <span>

#include "platform/platform.h"
#include "update/installation_manifest.h"

namespace orvel {

// Reads the bytes as XML and applies the manifest's tests in their order; the first that fails
// raises its own message.
InstallationManifest ParseAndValidateManifest(Platform& platform,
                                              std::span<const std::uint8_t> manifest_bytes,
                                              const Uri& manifest_address);

}  // namespace orvel
