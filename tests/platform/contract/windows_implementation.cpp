// The Windows backend, and the contract cases that Wine cannot show, each with the reason.
// tests/windows/README.md lists the same.
#include "contract/implementation.h"

namespace orvel::contract {

Implementation SystemImplementation() { return {"Windows", CreateSystemPlatform, {}}; }

}  // namespace orvel::contract
