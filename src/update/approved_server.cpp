#include "update/approved_server.h"

#include <string>

#include "identity/build_settings.h"
#include "platform/failure.h"
#include "platform/text.h"

namespace orvel {
namespace {

constexpr int kHttpsPort = 443;

bool IsApproved(Platform& platform, const Uri& address) {
  // The approved host is read through the same parser as the address, so both are compared
  // in the form the parser gives.
  const auto approved =
      platform.uris().ParseAbsolute("https://" + std::string(kApprovedServerHost));
  return approved && address.scheme == "https" &&
         EqualsIgnoringAsciiCase(address.host, approved->host) && address.port == kHttpsPort &&
         address.query.empty() && address.fragment.empty() && address.user_info.empty();
}

}  // namespace

void ValidateServiceUri(Platform& platform, const Uri& address) {
  if (!IsApproved(platform, address)) {
    throw InvalidOperationFailure("The installer received an unapproved server address.");
  }
}

}  // namespace orvel
