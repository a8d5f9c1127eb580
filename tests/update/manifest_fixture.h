// A valid update manifest for the approved server of this build.
#pragma once

#include <string>

#include "identity/build_settings.h"
#include "platform/text.h"

namespace orvel::test_support {

// Lower case matches the host in a normalised address, so tests can compare whole addresses as
// text.
inline std::string ApprovedHost() { return AsciiLower(kApprovedServerHost); }

inline std::string ManifestAddressText() {
  return "https://" + ApprovedHost() + "/orvel-private/updates/Orvel.appinstaller";
}

// The quote before each closing parenthesis belongs to the XML, since the raw literal ends only at
// the parenthesis and quote together. The root's Version is followed by > and the package's by a
// line end, which lets edits tell them apart.
inline std::string ValidManifest() {
  return R"(<?xml version="1.0" encoding="utf-8"?>
<AppInstaller xmlns="http://schemas.microsoft.com/appx/appinstaller/2021"
    Uri=")" +
         ManifestAddressText() + R"(" Version="1.2.3.0">
  <MainPackage Name="Orvel.PrivateDevelopment" Publisher="CN=Orvel Private Development"
      ProcessorArchitecture="x64" Version="1.2.3.0"
      Uri="https://)" +
         ApprovedHost() + R"(/orvel-private/packages/Orvel-PrivateTest-1.2.3-x64.msix" />
  <UpdateSettings>
    <OnLaunch HoursBetweenUpdateChecks="0" ShowPrompt="false" UpdateBlocksActivation="false" />
    <AutomaticBackgroundTask />
  </UpdateSettings>
</AppInstaller>
)";
}

}  // namespace orvel::test_support
