// The Windows backend, and the contract cases that Wine cannot show, each with the reason.
// tests/windows/README.md lists the same.
#include "contract/implementation.h"

namespace orvel::contract {

Implementation SystemImplementation() {
  return {"Windows",
          CreateSystemPlatform,
          {
              {"HttpsContract.AReadTakesWhatHasCome",
               "Wine's WinHttpReadData waits to fill the whole buffer, so a read of a stalled "
               "body times out without the bytes that had come"},
          }};
}

}  // namespace orvel::contract
