// Feeds arbitrary bytes to the manifest reader: it must end in a result or a failure of the
// system's own kinds, never in a crash, a hang or another exception.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "identity/build_settings.h"
#include "platform/failure.h"
#include "platform/platform.h"
#include "update/manifest_validation.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::unique_ptr<orvel::Platform> platform = orvel::CreateSystemPlatform();
  static const orvel::Uri manifest_address =
      *platform->uris().ParseAbsolute("https://" + std::string(orvel::kApprovedServerHost) +
                                      "/orvel-private/updates/Orvel.appinstaller");
  try {
    const auto manifest =
        orvel::ParseAndValidateManifest(*platform, std::span(data, size), manifest_address);
    // An accepted manifest keeps the promises its callers rely on.
    if (manifest.Version().parts().size() != 4 || manifest.Version().parts()[3] != 0 ||
        !manifest.PackageUri().absolute.ends_with(".msix")) {
      __builtin_trap();
    }
  } catch (const orvel::Failure&) {
  }
  return 0;
}
