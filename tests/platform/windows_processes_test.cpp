// Windowless child processes, their pipes, waits, exit codes and process trees.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>

#include "platform/command_line.h"
#include "platform/failure.h"
#include "platform/platform.h"
#include "platform/windows/win32.h"
#include "platform/windows/win32_process.h"
#include "windows_test_support.h"

namespace orvel {
namespace {

using namespace std::chrono_literals;
using testing::ScratchFolder;
using testing::TestChildPath;

class WindowsProcessesTest : public ::testing::Test {
 protected:
  std::unique_ptr<Process> StartChild(const std::vector<std::string>& steps) {
    const std::string child = TestChildPath();
    return processes_.StartRedirected(child, BuildWindowsCommandLine(child, steps));
  }

  std::unique_ptr<Platform> platform_ = CreateSystemPlatform();
  Processes& processes_ = platform_->processes();
};

bool IsRunning(DWORD id) {
  const HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, id);
  if (process == nullptr) return false;
  const bool running = WaitForSingleObject(process, 0) == WAIT_TIMEOUT;
  CloseHandle(process);
  return running;
}

TEST_F(WindowsProcessesTest, BothStreamsAreReadToTheEndWhileTheChildRuns) {
  // More than a pipe's buffer on each stream: a child that is not drained would stall.
  const auto process = StartChild({"out:300000", "err:200000", "out:5", "exit:0"});
  ASSERT_NE(process, nullptr);
  const auto output = process->ReadOutputToEnd();
  const auto error = process->ReadErrorToEnd();
  ASSERT_TRUE(process->WaitForExit(30s));
  EXPECT_TRUE(process->HasExited());
  EXPECT_EQ(process->ExitCode(), 0);
  EXPECT_EQ(output->WaitForText(), std::string(300005, 'o'));
  EXPECT_EQ(error->WaitForText(), std::string(200000, 'e'));
  EXPECT_THROW(process->ReadOutputToEnd(), InvalidOperationFailure);
}

class WindowsExitCodeTest : public WindowsProcessesTest,
                            public ::testing::WithParamInterface<int> {};

TEST_P(WindowsExitCodeTest, IsReadAsASigned32BitNumber) {
  const auto process = StartChild({"exit:" + std::to_string(GetParam())});
  ASSERT_TRUE(process->WaitForExit(30s));
  EXPECT_EQ(process->ExitCode(), GetParam());
}

INSTANTIATE_TEST_SUITE_P(Codes, WindowsExitCodeTest, ::testing::Values(0, 1, 20, -1, -2147483647));

TEST_F(WindowsProcessesTest, AWaitEndsAtItsTimeOut) {
  const auto process = StartChild({"sleep:20000"});
  const auto started = std::chrono::steady_clock::now();
  EXPECT_FALSE(process->WaitForExit(200ms));
  EXPECT_LT(std::chrono::steady_clock::now() - started, 5s);
  EXPECT_FALSE(process->HasExited());
  EXPECT_THROW(process->ExitCode(), InvalidOperationFailure);
  processes_.TerminateTree(*process);
  EXPECT_TRUE(process->WaitForExit(10s));
}

TEST_F(WindowsProcessesTest, ReleasingAReaderOfARunningChildCancelsItsRead) {
  const auto process = StartChild({"sleep:20000"});
  const auto started = std::chrono::steady_clock::now();
  process->ReadOutputToEnd().reset();
  EXPECT_LT(std::chrono::steady_clock::now() - started, 5s);
  processes_.TerminateTree(*process);
}

TEST_F(WindowsProcessesTest, TheTreeEndsWithEveryDescendant) {
  ScratchFolder scratch;
  const std::string id_file = scratch / "grandchild.txt";
  const auto process = StartChild({"spawn:" + id_file, "sleep:60000"});
  DWORD grandchild = 0;
  for (int i = 0; i < 200 && grandchild == 0; ++i) {
    Sleep(50);
    std::ifstream(id_file) >> grandchild;
  }
  ASSERT_NE(grandchild, 0u);
  ASSERT_TRUE(IsRunning(grandchild));
  processes_.TerminateTree(*process);
  EXPECT_TRUE(process->WaitForExit(10s));
  for (int i = 0; i < 100 && IsRunning(grandchild); ++i) Sleep(50);
  EXPECT_FALSE(IsRunning(grandchild));
  processes_.TerminateTree(*process);  // an ended process counts as ended
}

TEST_F(WindowsProcessesTest, TheTreeOfTheCallingProcessIsRefused) {
  HANDLE self = nullptr;
  ASSERT_TRUE(DuplicateHandle(GetCurrentProcess(), GetCurrentProcess(), GetCurrentProcess(), &self,
                              0, FALSE, DUPLICATE_SAME_ACCESS));
  windows::Win32Process current(windows::OwnHandle(self), nullptr, nullptr);
  EXPECT_THROW(processes_.TerminateTree(current), InvalidOperationFailure);
}

TEST_F(WindowsProcessesTest, AFailedStartCarriesTheWindowsCode) {
  try {
    processes_.StartRedirected("C:\\missing\\nothing.exe", "\"C:\\missing\\nothing.exe\"");
    ADD_FAILURE() << "a missing program started";
  } catch (const PlatformFailure& failure) {
    EXPECT_TRUE(failure.error_code() == ERROR_FILE_NOT_FOUND ||
                failure.error_code() == ERROR_PATH_NOT_FOUND)
        << failure.error_code();
    EXPECT_FALSE(failure.message().empty());
  }
}

}  // namespace
}  // namespace orvel
