/*
 * Chooses the mode by argument count: none starts the interactive installer, and two start a
 * certificate child if the first is a known switch, passing the second on. Anything else returns
 * kExitFailure without a message box.
 */
#include "flow/main.h"

#include "flow/interactive_installer.h"
#include "identity/package_identity.h"
#include "trust/certificate_child.h"

namespace orvel {

int Main(Platform& platform, const std::vector<std::string>& arguments) {
  if (arguments.empty()) return RunInteractiveInstaller(platform);
  if (arguments.size() != 2) return kExitFailure;
  if (arguments[0] == kEnrollSwitch) return RunCertificateEnrollmentChild(platform, arguments[1]);
  if (arguments[0] == kRemoveSwitch) return RunCertificateRemovalChild(platform, arguments[1]);
  return kExitFailure;
}

}  // namespace orvel
