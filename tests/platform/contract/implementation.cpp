#include "contract/implementation.h"

#include "contract/files_bench.h"
#include "support/fake_platform.h"

namespace orvel::contract {
namespace {

// The facilities that the fake implements for real; the others it only scripts, or borrows
// from the system backend.
bool FakeImplements(Facility facility) { return facility == Facility::kFiles; }

// A fake platform whose disk holds what a machine's does: the temporary and current folders,
// and the running program.
std::unique_ptr<Platform> CreateFakeMachine() {
  auto platform = std::make_unique<test_support::FakePlatform>();
  test_support::FakeFileSystem& files = platform->fake_files;
  files.CreateDirectories(files.temporary_folder);
  files.CreateDirectories(files.current_folder);
  files.files[files.own_executable] = {0x4D, 0x5A};
  return platform;
}

const char kNoLinks[] =
    "The fake file system has no links; it only flags entries as reparse points.";

Implementation FakeImplementation() {
  return {
      .name = "Fake",
      .create = CreateFakeMachine,
      .cannot_hold =
          {
              {"FilesContract.ALinkToAFolderCountsAsAFolder", kNoLinks},
              {"FilesContract.ALinkIsAReparsePointAndIsNotFollowed", kNoLinks},
              {"FilesContract.DeletionRemovesLinksAsLinksAndSparesTheirTargets", kNoLinks},
              {"FilesContract.DeletingAFolderThatIsALinkRemovesOnlyTheLink", kNoLinks},
              {"FilesContract.ADeletionGoesOnPastAnEntryItCannotRemoveAndRaisesAtTheEnd",
               "Nothing in the fake file system resists a deletion; its hook fails the whole "
               "call."},
          },
      .files_bench = MakeFakeFilesBench,
  };
}

}  // namespace

std::vector<Implementation> ImplementationsOf(Facility facility) {
  std::vector<Implementation> implementations{SystemImplementation()};
  if (FakeImplements(facility)) implementations.push_back(FakeImplementation());
  return implementations;
}

const std::string* ReasonNotHeldHere(const Implementation& implementation) {
  const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string suite = info->test_suite_name();  // "Prefix/Suite" or "Suite"
  suite = suite.substr(suite.rfind('/') + 1);
  const std::string name = info->name();  // "Case/Parameter"
  const std::string test = name.substr(0, name.find('/'));
  if (const std::string* reason = implementation.ReasonNotHeld(suite + "." + test)) return reason;
  // A row of a table names itself after the implementation: "Case/StandIn_Row".
  const std::size_t row = name.find('_', test.size());
  if (row == std::string::npos) return nullptr;
  return implementation.ReasonNotHeld(suite + "." + test + "/" + name.substr(row + 1));
}

}  // namespace orvel::contract
