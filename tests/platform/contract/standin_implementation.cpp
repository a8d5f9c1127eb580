// The stand-in backend holds every contract case.
#include "contract/files_bench.h"
#include "contract/implementation.h"
#include "contract/processes_bench.h"

namespace orvel::contract {

Implementation SystemImplementation() {
  return {
      .name = "StandIn",
      .create = CreateSystemPlatform,
      .cannot_hold = {},
      .files_bench = MakeSystemFilesBench,
      .processes_bench = MakeSystemProcessesBench,
  };
}

}  // namespace orvel::contract
