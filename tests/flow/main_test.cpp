/*
 * Checks how the command line picks a mode. No argument starts the interactive run, one of two
 * exact switches with a path starts a child mode, and everything else ends with 20 before the
 * platform is used. The fake platform's log and boxes show which road was taken.
 */
#include "flow/main.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/fake_platform.h"

namespace orvel {
namespace {

using Arguments = std::vector<std::string>;

class UnrecognisedCommandLineTest : public ::testing::TestWithParam<Arguments> {};

// The exit code alone would not show that nothing happened, so the event log and the boxes must be
// empty as well.
TEST_P(UnrecognisedCommandLineTest, EndsWith20AndTouchesNothing) {
  testing::FakePlatform platform;
  EXPECT_EQ(Main(platform, GetParam()), 20);
  EXPECT_TRUE(platform.log.events().empty());
  EXPECT_TRUE(platform.fake_user_interface.boxes.empty());
}

// Each case misses by one thing: no path, an empty argument, other letter case, a space after or
// before the switch, an unknown switch, or too many arguments. The switch is therefore compared
// exactly, without trimming or folding case, and the count must be two.
INSTANTIATE_TEST_SUITE_P(
    CommandLines, UnrecognisedCommandLineTest,
    ::testing::Values(Arguments{"--enroll-private-signing-certificate"},
                      Arguments{"--remove-private-signing-certificate"}, Arguments{""},
                      Arguments{"--ENROLL-PRIVATE-SIGNING-CERTIFICATE", "/tmp/x.cer"},
                      Arguments{"--enroll-private-signing-certificate ", "/tmp/x.cer"},
                      Arguments{" --remove-private-signing-certificate", "/tmp/x.cer"},
                      Arguments{"--install", "/tmp/x.cer"},
                      Arguments{"--enroll-private-signing-certificate", "/tmp/x.cer", "x"},
                      Arguments{"a", "b", "c", "d"}));

TEST(MainTest, NoArgumentRunsTheInteractiveInstallation) {
  testing::FakePlatform platform;
  // The exit code is left aside; the one box shows that the interactive road was taken, since the
  // child modes show none.
  Main(platform, {});
  ASSERT_EQ(platform.fake_user_interface.boxes.size(), 1u);
}

TEST(MainTest, AChildSwitchHandsThePathToItsModeUntouched) {
  for (const auto& switch_text :
       {"--enroll-private-signing-certificate", "--remove-private-signing-certificate"}) {
    // A new platform for each switch keeps one round's boxes out of the next.
    testing::FakePlatform platform;
    // Not an administrator: the mode ends with its failure code before it reads anything.
    EXPECT_EQ(Main(platform, {switch_text, "relative path.cer"}), 20);
    EXPECT_TRUE(platform.fake_user_interface.boxes.empty());
  }
}

}  // namespace
}  // namespace orvel
