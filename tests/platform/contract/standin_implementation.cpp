// The stand-in backend holds every contract case.
#include "contract/implementation.h"

namespace orvel::contract {

Implementation SystemImplementation() { return {"StandIn", CreateSystemPlatform, {}}; }

}  // namespace orvel::contract
