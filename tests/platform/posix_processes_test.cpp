// What only the stand-in's processes do: the command line split back into arguments, the
// child's descriptors, signals as codes, scripts that are no programs, and reaping. The contract
// suite holds the rest.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "platform/command_line.h"
#include "platform/failure.h"
#include "platform/platform.h"
#include "platform/posix/file_descriptor.h"
#include "platform/posix/process_child.h"
#include "platform/posix/process_pidfd.h"
#include "platform/posix/process_tree.h"
#include "support/standin_machine.h"

namespace orvel {
namespace {

using namespace std::chrono_literals;
using namespace std::string_literals;

// '-' once the process has gone.
char StateOf(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(stat, line)) return '-';
  return line[line.rfind(')') + 2];
}

// Gone, or a zombie that its new parent has not reaped yet.
bool EndsWithin(pid_t pid, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (StateOf(pid) != '-' && StateOf(pid) != 'Z') {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(10ms);
  }
  return true;
}

bool IsOurUnreapedChild(pid_t pid) {
  siginfo_t info{};
  return waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0;
}

class PosixProcessesTest : public ::testing::Test {
 protected:
  // Runs a bash script as a child whose program name is "bash-stand-in".
  std::unique_ptr<Process> Bash(const std::string& script) {
    return processes.StartRedirected(
        "/bin/bash", BuildWindowsCommandLine("bash-stand-in", {"-c", script, "extra"}));
  }
  static pid_t PidOf(Process& process) { return dynamic_cast<posix::ChildProcess&>(process).pid(); }
  std::string OutputOf(Process& process) {
    const auto output = process.ReadOutputToEnd();
    const auto error = process.ReadErrorToEnd();
    EXPECT_TRUE(process.WaitForExit(10s));
    return output->WaitForText();
  }

  std::unique_ptr<Platform> platform = CreateSystemPlatform();
  Processes& processes = platform->processes();
};

TEST_F(PosixProcessesTest, SplitsTheCommandLineBackWithTheProgramNameFirst) {
  const auto process = Bash("cat /proc/$$/cmdline; true");
  EXPECT_EQ(OutputOf(*process), "bash-stand-in\0-c\0cat /proc/$$/cmdline; true\0extra\0"s);
}

TEST_F(PosixProcessesTest, TheChildHoldsItsPipesOnlyAsItsOutputAndErrorStreams) {
  const auto process = Bash(
      "out=$(readlink /proc/$$/fd/1); err=$(readlink /proc/$$/fd/2); for fd in /proc/$$/fd/*; do "
      "case $(readlink $fd) in \"$out\"|\"$err\") echo ${fd##*/};; esac; done");
  EXPECT_EQ(OutputOf(*process), "1\n2\n");
}

TEST_F(PosixProcessesTest, ReportsASignalAsItsCodeAbove128) {
  const auto signalled = Bash("kill -TERM $$");
  EXPECT_TRUE(signalled->WaitForExit(10s));
  EXPECT_EQ(signalled->ExitCode(), 128 + 15);

  const auto terminated = Bash("sleep 60");
  processes.TerminateTree(*terminated);
  EXPECT_TRUE(terminated->WaitForExit(10s));
  EXPECT_EQ(terminated->ExitCode(), 128 + 9);
}

TEST_F(PosixProcessesTest, AFailedStartOfAFileThatIsNoProgramCarriesTheWindowsCode) {
  test_support::StandInMachine machine;
  machine.WriteExecutable("no-interpreter.exe", "no interpreter line\n");
  machine.WriteExecutable("not-executable.exe", "#!/bin/sh\n");
  std::filesystem::permissions(machine.Path("not-executable.exe"),
                               std::filesystem::perms::owner_read);
  for (const auto& [name, code] : std::vector<std::pair<std::string, std::int32_t>>{
           {"not-executable.exe", 5}, {"no-interpreter.exe", 193}}) {
    const std::string path = machine.Path(name);
    try {
      processes.StartRedirected(path, "\"" + path + "\"");
      ADD_FAILURE() << "started " << name;
    } catch (const PlatformFailure& failure) {
      EXPECT_EQ(failure.error_code(), code) << name;
    }
  }
}

TEST_F(PosixProcessesTest, TerminateTreeEndsTheProcessAndEveryDescendant) {
  const auto process = Bash("(sleep 60 & sleep 60; wait) & sleep 60");
  const pid_t root = PidOf(*process);
  std::vector<pid_t> tree;
  for (const auto deadline = std::chrono::steady_clock::now() + 10s;
       tree.size() < 4 && std::chrono::steady_clock::now() < deadline;) {
    std::this_thread::sleep_for(10ms);
    tree = posix::FindDescendants(root);
  }
  ASSERT_EQ(tree.size(), 4u);  // the subshell, its two sleeps, and the root's own sleep

  processes.TerminateTree(*process);

  EXPECT_TRUE(process->WaitForExit(10s));
  for (const pid_t pid : tree) EXPECT_TRUE(EndsWithin(pid, 5s)) << pid;
}

TEST(PosixProcessTreeTest, RefusesATreeThatHoldsTheCallingProcess) {
  const posix::Descriptor self(posix::OpenPidfd(getpid()));
  ASSERT_TRUE(self.valid());
  EXPECT_THROW(posix::TerminateProcessTree(getpid(), self.get()), InvalidOperationFailure);
}

TEST_F(PosixProcessesTest, AnExitedChildStaysHeldUntilReleasedAndIsReapedThen) {
  auto exited = Bash("exit 0");
  const pid_t exited_pid = PidOf(*exited);
  ASSERT_TRUE(exited->WaitForExit(10s));
  EXPECT_EQ(StateOf(exited_pid), 'Z');
  exited.reset();
  EXPECT_FALSE(IsOurUnreapedChild(exited_pid));

  // A child released right after it was told to end is reaped as well.
  auto killed = Bash("sleep 60");
  const pid_t killed_pid = PidOf(*killed);
  processes.TerminateTree(*killed);
  killed.reset();
  EXPECT_FALSE(IsOurUnreapedChild(killed_pid));
}

}  // namespace
}  // namespace orvel
