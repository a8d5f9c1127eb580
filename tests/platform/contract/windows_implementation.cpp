// The Windows backend, and the contract cases that it cannot show, each with the reason.
// tests/windows/README.md lists the same.
#include "contract/implementation.h"

namespace orvel::contract {
namespace {

constexpr char kNoStoreFiles[] =
    "The Windows store lives in the registry: it has no folder or entry file that a link could "
    "stand for.";

}  // namespace

Implementation SystemImplementation() {
  return {"Windows",
          CreateSystemPlatform,
          {
              {"TrustedPeopleContract.ARemovalIsSeenByEveryStoreOpenedAfter",
               "Wine does not write removals from a certificate store back."},
              {"TrustedPeopleContract.ALinkInTheStoreIsNoEntryAndIsNeitherReadNorRemoved",
               kNoStoreFiles},
              {"EntryLinkContract.AnAddReplacesTheLinkAndLeavesWhatItLeadsTo", kNoStoreFiles},
              {"StoreFolderLinkContract.IsACryptographicFailureThatLeavesTheLinkedFolderAlone",
               kNoStoreFiles},
              {"ElevationContract.ADeclinedPromptIsThePlatformsCancellationCode",
               "Wine starts \"runas\" at once: its prompt cannot be declined."},
          }};
}

}  // namespace orvel::contract
