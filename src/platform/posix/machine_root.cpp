/*
 * Looks up the root folder in the environment afresh on each call, without caching.
 */
#include "platform/posix/machine_root.h"

#include <cstdlib>

namespace orvel::posix {

std::string MachineRoot() {
  const char* root = std::getenv("ORVEL_STANDIN_ROOT");
  return root != nullptr && *root != '\0' ? root : "/var/lib/orvel-standin";
}

}  // namespace orvel::posix
