// The ending of a process tree: the tree that was started, whole, and nothing beside it.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "platform/command_line.h"
#include "platform/failure.h"
#include "platform/platform.h"
#include "platform/windows/win32.h"
#include "platform/windows/win32_process.h"
#include "windows_test_support.h"

namespace orvel {
namespace {

using namespace std::chrono_literals;
using test_support::ScratchFolder;
using test_support::TestChildPath;

// The id a process of the tree wrote to the file, once it is there; 0 after ten seconds.
DWORD RecordedId(const std::string& file) {
  DWORD id = 0;
  for (int i = 0; i < 200 && id == 0; ++i) {
    std::ifstream(file) >> id;
    if (id == 0) Sleep(50);
  }
  return id;
}

// A process found by its id, held so that the id names it until the end of the test.
class Watched {
 public:
  explicit Watched(DWORD id) : handle_(OpenProcess(SYNCHRONIZE | PROCESS_TERMINATE, FALSE, id)) {}
  Watched(const Watched&) = delete;
  Watched& operator=(const Watched&) = delete;
  ~Watched() {
    if (handle_ == nullptr) return;
    TerminateProcess(handle_, 1);  // the test's own clean-up, whatever it found
    CloseHandle(handle_);
  }
  bool found() const { return handle_ != nullptr; }
  bool EndsWithin(std::chrono::milliseconds time) const {
    return WaitForSingleObject(handle_, static_cast<DWORD>(time.count())) == WAIT_OBJECT_0;
  }

 private:
  HANDLE handle_;
};

enum class Start { kRedirected, kElevated };

struct TreeShape {
  const char* name;
  Start start;
  // The steps of the tree child; "{grandchild}" stands for the file of the grandchild's id.
  std::vector<std::string> steps;
};

void PrintTo(const TreeShape& shape, std::ostream* os) { *os << shape.name; }

class WindowsProcessTreeTest : public ::testing::TestWithParam<TreeShape> {
 protected:
  std::unique_ptr<Process> StartTree(Start start, std::vector<std::string> steps) {
    for (std::string& step : steps) {
      if (const auto at = step.find("{grandchild}"); at != std::string::npos) {
        step.replace(at, 12, grandchild_file_);
      }
    }
    const std::string child = TestChildPath();
    if (start == Start::kElevated) {
      return platform_->elevation().StartElevated(child, JoinWindowsArguments(steps));
    }
    return platform_->processes().StartRedirected(child, BuildWindowsCommandLine(child, steps));
  }

  std::unique_ptr<Platform> platform_ = CreateSystemPlatform();
  ScratchFolder scratch_;
  const std::string grandchild_file_ = scratch_ / "grandchild.txt";
};

TEST_P(WindowsProcessTreeTest, EndsTheRootAndEveryDescendantItReaches) {
  const auto root = StartTree(GetParam().start, GetParam().steps);
  ASSERT_NE(root, nullptr);
  const Watched grandchild(RecordedId(grandchild_file_));
  ASSERT_TRUE(grandchild.found());
  // A process beside the tree, started the same way, stays.
  const std::string beside_file = scratch_ / "beside.txt";
  const auto beside = platform_->processes().StartRedirected(
      TestChildPath(),
      BuildWindowsCommandLine(TestChildPath(), {"record:" + beside_file, "sleep:60000"}));
  const Watched beside_process(RecordedId(beside_file));
  ASSERT_TRUE(beside_process.found());

  platform_->processes().TerminateTree(*root);
  EXPECT_TRUE(root->WaitForExit(10s));
  EXPECT_TRUE(grandchild.EndsWithin(10s));
  EXPECT_FALSE(beside->HasExited());
  EXPECT_FALSE(beside_process.EndsWithin(0ms));
  platform_->processes().TerminateTree(*root);  // an ended tree counts as ended
  platform_->processes().TerminateTree(*beside);
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, WindowsProcessTreeTest,
    ::testing::Values(
        TreeShape{"AGrandchildThroughALivingChild",
                  Start::kRedirected,
                  {"start:sleep", "start:sleep", "record:{grandchild}", "sleep:60000"}},
        // Its parent has ended, so no record of parents leads to it: PowerShell's job holds it.
        TreeShape{"AGrandchildWhoseParentHasEnded",
                  Start::kRedirected,
                  {"start:sleep", "start:exit", "record:{grandchild}", "sleep:60000"}},
        // The elevated child is in no job of the program's: its tree is walked by parents.
        TreeShape{"AGrandchildOfTheElevatedChild",
                  Start::kElevated,
                  {"start:sleep", "start:sleep", "record:{grandchild}", "sleep:60000"}}),
    [](const ::testing::TestParamInfo<TreeShape>& shape) { return std::string(shape.param.name); });

// What PowerShell leaves running when it ends by itself (Orvel, opened for the user) outlives
// the process object, and so the installer.
TEST(WindowsProcessTreeLifetimeTest, ADescendantOutlivesTheReleasedProcess) {
  const auto platform = CreateSystemPlatform();
  ScratchFolder scratch;
  const std::string file = scratch / "left.txt";
  auto root = platform->processes().StartRedirected(
      TestChildPath(),
      BuildWindowsCommandLine(TestChildPath(), {"start:exit", "record:" + file, "sleep:60000"}));
  ASSERT_TRUE(root->WaitForExit(10s));
  const Watched left(RecordedId(file));
  ASSERT_TRUE(left.found());
  root.reset();
  EXPECT_FALSE(left.EndsWithin(1s));
}

}  // namespace
}  // namespace orvel
