// The stand-in's elevation prompt, R/Windows/System32/consent.exe: what it is asked, where the
// approved program's streams go, and the answer when there is no prompt program. The elevation
// contract suite holds the cases that every backend shares.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>

#include "platform/failure.h"
#include "platform/platform.h"
#include "support/standin_machine.h"

namespace orvel {
namespace {

using namespace std::chrono_literals;

constexpr char kConsent[] = "Windows/System32/consent.exe";
// Records its arguments, one a line, then where its three standard streams go.
constexpr char kRecorder[] =
    "#!/bin/bash\n"
    "streams=$(readlink /proc/$$/fd/0 /proc/$$/fd/1 /proc/$$/fd/2)\n"
    "printf '%s\\n' \"$@\" \"$streams\" > \"$ORVEL_STANDIN_ROOT/started\"\n";

class PosixElevationTest : public ::testing::Test {
 protected:
  void WriteConsent(int exit_code) {
    machine.WriteExecutable(kConsent,
                            "#!/bin/bash\nprintf '%s\\n' \"$@\" > \"$ORVEL_STANDIN_ROOT/"
                            "asked\"\nexit " +
                                std::to_string(exit_code) + "\n");
  }
  std::unique_ptr<Process> StartRecorder() {
    return elevation.StartElevated(recorder,
                                   "--enroll-private-signing-certificate \"/tmp/a b/c.cer\"");
  }

  test_support::StandInMachine machine;
  std::unique_ptr<Platform> platform = CreateSystemPlatform();
  Elevation& elevation = platform->elevation();
  std::string recorder = machine.Path("orvel-installer");
};

TEST_F(PosixElevationTest, AnApprovedPromptStartsTheSplitParametersOnTheNullDevice) {
  machine.WriteExecutable("orvel-installer", kRecorder);
  WriteConsent(0);

  const auto process = StartRecorder();

  ASSERT_TRUE(process->WaitForExit(10s));
  EXPECT_EQ(process->ExitCode(), 0);
  EXPECT_EQ(machine.Read("asked"),
            recorder + "\n--enroll-private-signing-certificate \"/tmp/a b/c.cer\"\n");
  EXPECT_EQ(
      machine.Read("started"),
      "--enroll-private-signing-certificate\n/tmp/a b/c.cer\n/dev/null\n/dev/null\n/dev/null\n");
  EXPECT_THROW(process->ReadOutputToEnd(), InvalidOperationFailure);
  EXPECT_THROW(process->ReadErrorToEnd(), InvalidOperationFailure);
}

TEST_F(PosixElevationTest, ADeclinedPromptIsTheCancellationCodeAndStartsNothing) {
  machine.WriteExecutable("orvel-installer", kRecorder);
  WriteConsent(1);
  try {
    StartRecorder();
    FAIL() << "no failure";
  } catch (const PlatformFailure& failure) {
    EXPECT_EQ(failure.error_code(), kErrorCancelled);
  }
  EXPECT_NE(machine.Read("asked"), "");
  EXPECT_EQ(machine.Read("started"), "");
}

TEST_F(PosixElevationTest, WithoutAPromptProgramOnlyAnAdministratorIsApproved) {
  machine.WriteExecutable("orvel-installer", kRecorder);
  EXPECT_EQ(elevation.IsAdministrator(), geteuid() == 0);
  if (geteuid() == 0) {
    const auto process = StartRecorder();
    EXPECT_TRUE(process->WaitForExit(10s));
  } else {
    EXPECT_THROW(StartRecorder(), PlatformFailure);
  }
}

}  // namespace
}  // namespace orvel
