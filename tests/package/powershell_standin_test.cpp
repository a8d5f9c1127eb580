// The runner against the stand-in backend, with scripted powershell.exe stand-ins.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "package/powershell.h"
#include "platform/failure.h"
#include "support/standin_machine.h"

namespace orvel {
namespace {

using namespace std::chrono_literals;
using test_support::StandInMachine;

// The order matters: PowerShell takes what follows -Command as script text, so that switch comes
// last and the command right after it.
const std::vector<std::string> kSwitches = {"-NoLogo",          "-NoProfile", "-NonInteractive",
                                            "-ExecutionPolicy", "Bypass",     "-Command"};

// True when the process has gone, or is only a zombie that nobody of ours holds.
bool HasEnded(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  // No stat file means that the process has been reaped.
  if (!std::getline(stat, line)) return true;
  // The name field stands in parentheses and may hold spaces or a ')' itself, so the search runs
  // from the end. In "12 (a) b) Z 1" the last ')' is followed by a space and then the state
  // letter, here Z.
  return line.substr(line.rfind(')') + 2, 1) == "Z";
}

bool EndsWithin(pid_t pid, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!HasEnded(pid)) {
    // The deadline is looked at after a failed check, so even a zero limit checks the process
    // once.
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(10ms);
  }
  return true;
}

class StandInPowerShellTest : public ::testing::Test {
 protected:
  // Members are built in this order and destroyed in reverse, so the machine is in place before
  // the platform is created and outlives it.
  StandInMachine machine;
  std::unique_ptr<Platform> platform = CreateSystemPlatform();
};

class QuotingTest : public StandInPowerShellTest,
                    public ::testing::WithParamInterface<std::string> {};

TEST_P(QuotingTest, TheCommandReachesPowerShellAsOneUnchangedArgument) {
  machine.InstallPowerShell("echo-arguments");
  std::string expected;
  // A zero byte cannot occur inside an argument, so it marks the boundaries beyond doubt: a
  // command split at its space would show up as "a\0b\0". The character is appended as a char,
  // since a "\0" literal would add nothing.
  for (const std::string& argument : kSwitches) expected += argument + '\0';
  expected += GetParam() + '\0';

  EXPECT_EQ(RunPowerShell(*platform, GetParam(), 10s), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Commands, QuotingTest,
    ::testing::Values("", "Get-AppxPackage", "a b  c", "\"quoted\" and \"\"doubled\"\"",
                      "a\\\\\\\"b", "C:\\Folder\\\\", "C:\\Folder With Space\\",
                      "ends in a quote \\\"", "line one\nline two\n", "tab\there",
                      "Add-AppxPackage -Path 'C:\\Users\\O''Brien\\Orvel.appinstaller'",
                      "\u2018typographic\u2019 \u201Aquotes\u201B \u201Cdouble\u201D"));

TEST_F(StandInPowerShellTest, BothStreamsBeyondAPipeBufferAreDrainedWhileItRuns) {
  machine.InstallPowerShell("run-command");
  // The error stream is written first: were it not read meanwhile, the stand-in would stall.
  const std::string output = RunPowerShell(
      *platform,
      "head -c 300000 /dev/zero | tr '\\0' e >&2; head -c 300000 /dev/zero | tr '\\0' o; "
      "head -c 100000 /dev/zero | tr '\\0' e >&2",
      30s);
  // 300000 bytes are far more than the 65536 that a Linux pipe holds by default. The 400000 bytes
  // of the error stream must be read too, but stay out of the result.
  EXPECT_EQ(output, std::string(300000, 'o'));
}

TEST_F(StandInPowerShellTest, ExitCodesOfTheStandInReachTheMessage) {
  machine.InstallPowerShell("run-command");
  // A shell killed by signal 9 is reported as 128 + 9 = 137. The text printed before "exit 1" is
  // dropped in favour of the failure.
  for (const auto& [command, message] : std::vector<std::pair<std::string, std::string>>{
           {"echo partial; exit 1", "Windows package installation failed with code 1."},
           {"exit 255", "Windows package installation failed with code 255."},
           {"kill -KILL $$", "Windows package installation failed with code 137."}}) {
    try {
      RunPowerShell(*platform, command, 10s);
      // Unlike FAIL, this does not leave the test, so the remaining commands still run.
      ADD_FAILURE() << "no failure for " << command;
    } catch (const InvalidOperationFailure& failure) {
      EXPECT_EQ(failure.message(), message);
    }
  }
}

TEST_F(StandInPowerShellTest, ANonZeroCodeDoesNotWaitForAGrandchildThatHoldsThePipes) {
  machine.InstallPowerShell("run-command");
  const std::string pid_file = machine.Path("grandchild");
  const auto started = std::chrono::steady_clock::now();
  try {
    // The background sleep inherits both pipes, so their end would not come for 60 seconds. The
    // exit code must therefore be judged before the readers are awaited.
    RunPowerShell(*platform, "sleep 60 & echo $! > '" + pid_file + "'; exit 3", 30s);
    FAIL() << "no failure";
  } catch (const InvalidOperationFailure& failure) {
    EXPECT_EQ(failure.message(), "Windows package installation failed with code 3.");
  }
  EXPECT_LT(std::chrono::steady_clock::now() - started, 5s);
  std::ifstream written(pid_file);
  pid_t grandchild = 0;
  // The sleep would outlive the test otherwise. The check on the read matters, because kill with
  // pid 0 signals the caller's own process group.
  if (written >> grandchild) kill(grandchild, SIGKILL);
}

TEST_F(StandInPowerShellTest, AQueryPastItsTimeOutLeavesNoProcessOfItsTreeBehind) {
  machine.InstallPowerShell("run-command");
  const std::string pids = machine.Path("pids");
  // PowerShell, a child of it and a grandchild, all holding the two pipes open.
  const std::string command = "echo $$ >> '" + pids + "'; (sleep 60 & echo $! >> '" + pids +
                              "'; sleep 60) & echo $! >> '" + pids + "'; sleep 60";
  const auto started = std::chrono::steady_clock::now();
  try {
    // Half a second has to be enough for the shells to write their three ids before the tree is
    // ended.
    RunPowerShell(*platform, command, 500ms);
    FAIL() << "no failure";
  } catch (const TimeoutFailure& failure) {
    EXPECT_EQ(failure.message(), "Windows did not finish the installation in time.");
  }
  EXPECT_LT(std::chrono::steady_clock::now() - started, 5s);

  std::ifstream written(pids);
  std::vector<pid_t> tree;
  for (pid_t pid = 0; written >> pid;) tree.push_back(pid);
  // Without this count, an empty or short file would let the loop below pass with processes
  // unchecked.
  ASSERT_EQ(tree.size(), 3u);
  for (const pid_t pid : tree) EXPECT_TRUE(EndsWithin(pid, 5s)) << pid;
}

TEST_F(StandInPowerShellTest, AMissingPowerShellIsThePlatformsFailure) {
  try {
    RunPowerShell(*platform, "Get-AppxPackage", 10s);
    FAIL() << "no failure";
  } catch (const PlatformFailure& failure) {
    // The machine has not even the folder of PowerShell: ERROR_PATH_NOT_FOUND, as on Windows.
    EXPECT_EQ(failure.error_code(), 3);
  }
}

}  // namespace
}  // namespace orvel
