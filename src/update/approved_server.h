// The rule that decides whether an address belongs to the approved update server.
#pragma once

#include "platform/platform.h"

namespace orvel {

// Returns when the address is https on port 443 of the approved host with no query, fragment
// or user information; otherwise an InvalidOperationFailure.
void ValidateServiceUri(Platform& platform, const Uri& address);

}  // namespace orvel
