#include "package/powershell.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/command_line.h"
#include "support/fake_platform.h"

namespace orvel {
namespace {

using test_support::FakePlatform;
using test_support::ProcessScript;

// The expected program is a full path, so the search path has no say in which powershell.exe is
// started.
constexpr char kPowerShell[] = "/machine/Windows/System32/WindowsPowerShell/v1.0/powershell.exe";
constexpr std::chrono::milliseconds kTimeout{60000};

class RunPowerShellTest : public ::testing::Test {
 protected:
  FakePlatform platform;
};

TEST_F(RunPowerShellTest, StartsPowerShellByPathWithTheSwitchesAndTheCommandLast) {
  platform.fake_processes.Script({});
  // Double quotes, a line feed and a backslash before a quote are the places where quoting goes
  // wrong most easily, so the command holds them together.
  const std::string command = "$a = \"x y\"\nWrite-Output 'it''s' \\\"";

  RunPowerShell(platform, command, kTimeout);

  EXPECT_EQ(platform.fake_processes.last_executable, kPowerShell);
  const std::string& line = platform.fake_processes.last_command_line;
  // sizeof counts the terminating zero, so sizeof + 1 is the length of the path plus its two
  // quotes. The path is quoted although it has no space.
  EXPECT_EQ(line.substr(0, sizeof kPowerShell + 1), "\"" + std::string(kPowerShell) + "\"");
  EXPECT_EQ(SplitWindowsCommandLine(line),
            (std::vector<std::string>{kPowerShell, "-NoLogo", "-NoProfile", "-NonInteractive",
                                      "-ExecutionPolicy", "Bypass", "-Command", command}));
}

TEST_F(RunPowerShellTest, ReturnsTheOutputUnchangedAfterBothReadersAndReleasesTheProcessLast) {
  platform.fake_processes.Script({.output = "  1.2.3.0\r\n", .error = "a warning"});

  EXPECT_EQ(RunPowerShell(platform, "Get-Thing", kTimeout), "  1.2.3.0\r\n");

  // The readers start before the wait, because a child that fills a pipe nobody reads would block
  // and not exit. The streams are awaited after the exit, the error stream first.
  EXPECT_TRUE(platform.log.ContainsInOrder({"output reader started", "error reader started",
                                            "process waited: 60000 ms", "error read", "output read",
                                            "process released"}));
  EXPECT_EQ(platform.log.events().back(), "process released");
}

class ExitCodeTest : public RunPowerShellTest,
                     public ::testing::WithParamInterface<std::pair<std::int32_t, std::string>> {};

// The code is printed as a signed 32-bit number: the bits 0x80070002 give -2147024894, where an
// unsigned reading would give 2147942402.
TEST_P(ExitCodeTest, NonZeroCodeFailsWithTheSignedCodeAndLeavesTheReadersUnawaited) {
  const auto& [code, message] = GetParam();
  platform.fake_processes.Script({.output = "done", .error = "details", .exit_code = code});
  try {
    RunPowerShell(platform, "Add-Thing", kTimeout);
    FAIL() << "no failure";
  } catch (const InvalidOperationFailure& failure) {
    EXPECT_EQ(failure.message(), message);
  }
  // Awaiting the readers here could hang for as long as a surviving descendant keeps the pipes
  // open, so the failure comes without the output or the error text.
  EXPECT_FALSE(platform.log.Contains("output read"));
  EXPECT_FALSE(platform.log.Contains("error read"));
  EXPECT_EQ(platform.log.events().back(), "process released");
}

INSTANTIATE_TEST_SUITE_P(
    Codes, ExitCodeTest,
    ::testing::Values(
        std::pair{1, "Windows package installation failed with code 1."},
        std::pair{-5, "Windows package installation failed with code -5."},
        std::pair{-2147024894, "Windows package installation failed with code -2147024894."},
        std::pair{2147483647, "Windows package installation failed with code 2147483647."}));

TEST_F(RunPowerShellTest, NoProcessFromTheStartIsItsOwnFailure) {
  // The hook replaces the scripted process and returns an empty pointer, which the runner has to
  // check before it uses the process.
  platform.fake_processes.start = [](const std::string&, const std::string&) {
    return std::unique_ptr<Process>();
  };
  try {
    RunPowerShell(platform, "x", kTimeout);
    FAIL() << "no failure";
  } catch (const InvalidOperationFailure& failure) {
    EXPECT_EQ(failure.message(), "Windows could not start the package installer.");
  }
}

TEST_F(RunPowerShellTest, AFailedStartGoesOnUnchanged) {
  platform.fake_processes.start = [](const std::string&,
                                     const std::string&) -> std::unique_ptr<Process> {
    // Code and text must arrive as thrown; wrapping them in the runner's own failure would hide
    // the reason for the failed start.
    throw PlatformFailure(2, "The system cannot find the file specified.");
  };
  try {
    RunPowerShell(platform, "x", kTimeout);
    FAIL() << "no failure";
  } catch (const PlatformFailure& failure) {
    EXPECT_EQ(failure.error_code(), 2);
    EXPECT_EQ(failure.message(), "The system cannot find the file specified.");
  }
}

TEST_F(RunPowerShellTest, TimeOutEndsTheTreeAndFailsWithoutAwaitingTheReaders) {
  platform.fake_processes.Script({.never_exits = true});
  try {
    RunPowerShell(platform, "x", std::chrono::milliseconds(250));
    FAIL() << "no failure";
  } catch (const TimeoutFailure& failure) {
    EXPECT_EQ(failure.message(), "Windows did not finish the installation in time.");
  }
  // The wait takes the caller's 250 ms, and the tree is ended while the process is still held; the
  // release comes last.
  EXPECT_TRUE(platform.log.ContainsInOrder(
      {"process waited: 250 ms", "process tree terminated", "process released"}));
  EXPECT_FALSE(platform.log.Contains("output read"));
}

TEST_F(RunPowerShellTest, ARefusedTreeEndIsIgnoredButOtherFailuresReplaceTheTimeOut) {
  platform.fake_processes.Script({.never_exits = true});
  // An InvalidOperationFailure from ending the tree is swallowed, so the caller still learns of
  // the time-out.
  platform.fake_processes.terminate_tree = [](Process&) {
    throw InvalidOperationFailure("The process tree holds the calling process.");
  };
  EXPECT_THROW(RunPowerShell(platform, "x", kTimeout), TimeoutFailure);

  // The never-exiting script stays in force for this second run; only the hook changes. An
  // AggregateFailure is not swallowed and takes the place of the time-out, since processes may
  // still be running.
  platform.fake_processes.terminate_tree = [](Process&) {
    throw AggregateFailure({std::make_exception_ptr(PlatformFailure(5, "Access is denied."))});
  };
  EXPECT_THROW(RunPowerShell(platform, "x", kTimeout), AggregateFailure);
  EXPECT_EQ(platform.log.events().back(), "process released");
}

TEST_F(RunPowerShellTest, AFailedReadAfterExitCodeZeroGoesOn) {
  // Exit code zero is not enough for success: a broken read of either stream fails the run, even
  // of the error stream, whose text is not returned. The two runs break one stream each.
  platform.fake_processes.Script(
      {.error_failure = std::make_exception_ptr(InputOutputFailure("The pipe has been ended."))});
  EXPECT_THROW(RunPowerShell(platform, "x", kTimeout), InputOutputFailure);

  platform.fake_processes.Script(
      {.output_failure = std::make_exception_ptr(InputOutputFailure("The pipe has been ended."))});
  EXPECT_THROW(RunPowerShell(platform, "x", kTimeout), InputOutputFailure);
  EXPECT_EQ(platform.log.events().back(), "process released");
}

TEST_F(RunPowerShellTest, ATimeOutBeyondASigned32BitCountIsRefusedBeforeAnyStart) {
  platform.fake_processes.Script({});
  // The largest accepted count is 2147483647, so this is one too many. Minus one is refused as
  // well and does not stand for an endless wait.
  EXPECT_THROW(RunPowerShell(platform, "x", std::chrono::milliseconds(2147483648LL)),
               ArgumentFailure);
  EXPECT_THROW(RunPowerShell(platform, "x", std::chrono::milliseconds(-1)), ArgumentFailure);
  // An empty log shows that the range check comes before the start of the process and of the
  // readers.
  EXPECT_TRUE(platform.log.events().empty());
}

class EscapeTest : public ::testing::TestWithParam<std::pair<std::string, std::string>> {};

TEST_P(EscapeTest, DoublesEveryCharacterPowerShellReadsAsASingleQuote) {
  EXPECT_EQ(EscapePowerShellLiteral(GetParam().first), GetParam().second);
}

// The four typographic quotes U+2018 to U+201B are E2 80 98 to E2 80 9B in UTF-8, so the last byte
// decides: 97 for U+2017 and 9C for U+201C stay single. Two quotes become four, so escaping a text
// twice changes it. The cut-off sequence has no third byte, and the scan must not read past the
// end to look for one.
INSTANTIATE_TEST_SUITE_P(
    Values, EscapeTest,
    ::testing::Values(std::pair{"", ""},
                      std::pair{"C:\\Users\\Ann\\Orvel.appinstaller",
                                "C:\\Users\\Ann\\Orvel.appinstaller"},
                      std::pair{"O'Brien", "O''Brien"}, std::pair{"''", "''''"},
                      std::pair{"a\u2018b\u2019c\u201Ad\u201Be",
                                "a\u2018\u2018b\u2019\u2019c\u201A\u201Ad\u201B\u201Be"},
                      // Double quotes and the neighbours of the single quotes stay as they are.
                      std::pair{"\"\u201C\u201D\u2017\u201F", "\"\u201C\u201D\u2017\u201F"},
                      // A cut-off sequence at the end is left alone.
                      std::pair{"x\xE2\x80", "x\xE2\x80"}));

}  // namespace
}  // namespace orvel
