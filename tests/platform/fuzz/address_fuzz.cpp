// Feeds arbitrary bytes to the address parser: it must never crash, and every address it accepts
// must come back unchanged, in every part and in the approved-server verdict, when its normalised
// form is parsed again.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "platform/failure.h"
#include "platform/platform.h"
#include "update/approved_server.h"

namespace {

bool Approved(orvel::Platform& platform, const orvel::Uri& address) {
  try {
    orvel::ValidateServiceUri(platform, address);
    return true;
  } catch (const orvel::InvalidOperationFailure&) {
    return false;
  }
}

bool SameParts(const orvel::Uri& a, const orvel::Uri& b) {
  return a.scheme == b.scheme && a.user_info == b.user_info && a.host == b.host &&
         a.port == b.port && a.path == b.path && a.query == b.query && a.fragment == b.fragment &&
         a.absolute == b.absolute;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::unique_ptr<orvel::Platform> platform = orvel::CreateSystemPlatform();
  const auto uri =
      platform->uris().ParseAbsolute(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!uri) return 0;
  const auto again = platform->uris().ParseAbsolute(uri->absolute);
  if (!again || !SameParts(*again, *uri) ||
      Approved(*platform, *again) != Approved(*platform, *uri)) {
    __builtin_trap();
  }
  return 0;
}
