// Takes the place of the installer's Main behind the program's own entry, to end the program in
// the ways that no input of the real program reaches: a failure of no caught kind passing out,
// std::terminate and abort.
#include <cstdlib>
#include <exception>
#include <string>
#include <vector>

#include "flow/main.h"
#include "platform/failure.h"

namespace orvel {

int Main(Platform&, const std::vector<std::string>& arguments) {
  const std::string how = arguments.empty() ? "" : arguments[0];
  if (how == "escaped-failure") throw PlatformFailure(5, "A failure that no caller catches.");
  if (how == "terminate") std::terminate();
  if (how == "abort") std::abort();
  return 0;
}

}  // namespace orvel
