// The Windows backend, and the contract cases that Wine cannot show, each with the reason.
// tests/windows/README.md lists the same.
#include "contract/files_bench.h"
#include "contract/implementation.h"
#include "contract/processes_bench.h"
#include "windows_test_support.h"

namespace orvel::contract {
namespace {

std::map<std::string, std::string, std::less<>> NotHeldUnderWine() {
  if (!testing::RunningUnderWine()) return {};
  const std::string deletes_targets =
      "Wine can make no reparse points; it shows the host's links as such, but follows them when "
      "it deletes one, and so deletes the target.";
  return {
      {"FilesContract.DeletionRemovesLinksAsLinksAndSparesTheirTargets", deletes_targets},
      {"FilesContract.DeletingAFolderThatIsALinkRemovesOnlyTheLink",
       "Wine follows a link to a folder when it removes it, and so tries to remove the folder "
       "it points to."},
  };
}

}  // namespace

Implementation SystemImplementation() {
  return {
      .name = "Windows",
      .create = CreateSystemPlatform,
      .cannot_hold = NotHeldUnderWine(),
      .files_bench = MakeSystemFilesBench,
      .processes_bench = MakeSystemProcessesBench,
  };
}

}  // namespace orvel::contract
