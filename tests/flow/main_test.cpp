/*
 * Calls Main with argument lists and checks which mode each one leads to, by exit code and by
 * traces in the fake platform's log, boxes and certificate store. An empty list starts the
 * interactive run, an exact switch followed by one path starts that switch's mode, and the other
 * lists tried here end with 20 before the platform is touched.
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

TEST_P(UnrecognisedCommandLineTest, EndsWith20AndTouchesNothing) {
  test_support::FakePlatform platform;
  EXPECT_EQ(Main(platform, GetParam()), 20);
  EXPECT_TRUE(platform.log.events().empty());
  EXPECT_TRUE(platform.fake_user_interface.boxes.empty());
}

// The lists differ from a valid one in a single respect where possible: a missing path, other
// letter case, a space after or before the switch, an unknown switch, or a third argument. A
// single empty argument is not the same as no argument, so it does not start the interactive run.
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
  test_support::FakePlatform platform;
  Main(platform, {});
  ASSERT_EQ(platform.fake_user_interface.boxes.size(), 1u);
}

// An administrator with a valid certificate file: each switch reaches its own mode, which opens
// exactly the path given and ends with that mode's own code (10 after an add, 0 after a removal).
TEST(MainTest, EachChildSwitchRunsItsOwnModeOnThePathGiven) {
  constexpr char kPath[] = "/work/Orvel Install/Orvel.PrivateDevelopment.cer";
  struct SwitchCase {
    const char* switch_text;
    int entries_before;
    int code;
    int entries_after;
  };
  for (const SwitchCase& c : {SwitchCase{"--enroll-private-signing-certificate", 0, 10, 1},
                              SwitchCase{"--remove-private-signing-certificate", 1, 0, 0}}) {
    SCOPED_TRACE(c.switch_text);
    test_support::FakePlatform platform;
    platform.fake_elevation.is_administrator = true;
    // The bytes carry no meaning, because the decoding result is scripted below.
    platform.fake_files.files[kPath] = std::vector<std::uint8_t>(300, 0x5A);
    const auto pinned = test_support::PinnedCertificateScript(platform.fake_clock.now);
    platform.fake_certificates.ScriptDecode(pinned);
    test_support::FakeTrustedPeople store(platform.log);
    // Gives the store zero entries before the enrolment and one before the removal, so each mode
    // has a change to make.
    store.entries.assign(static_cast<std::size_t>(c.entries_before), pinned);
    platform.fake_certificates.ScriptStore(store);

    EXPECT_EQ(Main(platform, {c.switch_text, kPath}), c.code);
    EXPECT_TRUE(platform.log.Contains(std::string("file opened: ") + kPath));
    EXPECT_EQ(store.Count(pinned.encoding), c.entries_after);
    EXPECT_TRUE(platform.fake_user_interface.boxes.empty());
  }
}

}  // namespace
}  // namespace orvel
