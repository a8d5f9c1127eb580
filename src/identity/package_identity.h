// The fixed facts that name the one package and publisher the installer accepts.
#pragma once

#include <cstdint>
#include <string_view>

#include "identity/build_settings.h"

namespace orvel {

inline constexpr std::string_view kPackageName = "Orvel.PrivateDevelopment";
inline constexpr std::string_view kPublisher = "CN=Orvel Private Development";
inline constexpr std::string_view kPackageFamilyName = "Orvel.PrivateDevelopment_p4tq8wn2e6kzr";
inline constexpr std::string_view kProcessorArchitecture = "x64";

// The update manifest lies at this path on the approved server.
inline constexpr std::string_view kManifestPath = "/orvel-private/updates/Orvel.appinstaller";

// The switches of the two elevated child modes.
inline constexpr std::string_view kEnrollSwitch = "--enroll-private-signing-certificate";
inline constexpr std::string_view kRemoveSwitch = "--remove-private-signing-certificate";

// Process exit codes.
inline constexpr int kExitSuccess = 0;
inline constexpr int kExitShownFailure = 1;
inline constexpr int kExitCertificateAdded = 10;
inline constexpr int kExitFailure = 20;

}  // namespace orvel
