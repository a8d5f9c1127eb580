// What only the Windows processes do: exit codes of all 32 bits and the refusal of the calling
// process's own tree. The contract suites hold the rest.
#include <gtest/gtest.h>

#include <chrono>

#include "platform/command_line.h"
#include "platform/failure.h"
#include "platform/platform.h"
#include "platform/windows/win32.h"
#include "platform/windows/win32_process.h"
#include "windows_test_support.h"

namespace orvel {
namespace {

using namespace std::chrono_literals;
using test_support::TestChildPath;

class WindowsProcessesTest : public ::testing::Test {
 protected:
  // The child's path is passed twice: as the program to start and as the first word of its command
  // line, which the child skips as argv[0] before it reads its steps.
  std::unique_ptr<Process> StartChild(const std::vector<std::string>& steps) {
    const std::string child = TestChildPath();
    return processes_.StartRedirected(child, BuildWindowsCommandLine(child, steps));
  }

  std::unique_ptr<Platform> platform_ = CreateSystemPlatform();
  Processes& processes_ = platform_->processes();
};

class WindowsExitCodeTest : public WindowsProcessesTest,
                            public ::testing::WithParamInterface<int> {};

TEST_P(WindowsExitCodeTest, IsReadAsASigned32BitNumber) {
  const auto process = StartChild({"exit:" + std::to_string(GetParam())});
  ASSERT_TRUE(process->WaitForExit(30s));
  EXPECT_EQ(process->ExitCode(), GetParam());
}

// The contract suite holds the codes that every system gives back; Windows keeps all 32 bits.
INSTANTIATE_TEST_SUITE_P(Codes, WindowsExitCodeTest, ::testing::Values(-1, -2147483647, 65536));

TEST_F(WindowsProcessesTest, TheTreeOfTheCallingProcessIsRefused) {
  HANDLE self = nullptr;
  // GetCurrentProcess returns a pseudo handle that stands for the caller. Duplicating it gives a
  // real handle, which OwnHandle can own and close.
  ASSERT_TRUE(DuplicateHandle(GetCurrentProcess(), GetCurrentProcess(), GetCurrentProcess(), &self,
                              0, FALSE, DUPLICATE_SAME_ACCESS));
  windows::Win32Process current(windows::OwnHandle(self), nullptr, nullptr);
  EXPECT_THROW(processes_.TerminateTree(current), InvalidOperationFailure);
}

}  // namespace
}  // namespace orvel
