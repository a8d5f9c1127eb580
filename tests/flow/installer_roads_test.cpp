// The two roads of the interactive run on the fake platform: what is fetched, written, trusted
// and installed, and the order in which the run lets go of what it holds.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "flow/interactive_installer.h"
#include "platform/failure.h"
#include "support/fake_platform.h"
#include "update/manifest_fixture.h"

namespace orvel {
namespace {

using test_support::FakeProcess;
using test_support::ProcessScript;
using test_support::ScriptedResponse;

std::vector<std::uint8_t> Bytes(const std::string& text) { return {text.begin(), text.end()}; }

const std::vector<std::uint8_t> kCertificateBytes = Bytes("certificate bytes as served");

// A machine with the package at `installed` (or none), an update server that offers 1.2.3.0
// with its certificate, and PowerShell that installs with `install_exit`.
class InstallerRoadsTest : public ::testing::Test {
 protected:
  // Scripts each fake before a test body runs. The lambdas capture `this` and read the fields when
  // they are called, so a test can still set `install_exit_`, `installed_` and the others after
  // SetUp, as long as it does so before the run.
  void SetUp() override {
    platform_.fake_files.files[platform_.fake_files.own_executable] = Bytes("program");
    // An address whose path ends in ".appinstaller" gets the manifest and any other address gets
    // the certificate bytes. A wrong certificate address would therefore still be answered here,
    // which is why the first-installation test checks the requested address itself.
    platform_.fake_https.respond = [](const Uri& address) {
      if (address.path.ends_with(".appinstaller")) {
        return ScriptedResponse::WithBody(Bytes(test_support::ValidManifest()));
      }
      return ScriptedResponse::WithBody(kCertificateBytes);
    };
    // The served certificate is plain text that no real decoder would accept, so the decoded
    // result is scripted. It is built from the fake clock's time, as is the entry that enrolment
    // adds to the store below.
    platform_.fake_certificates.ScriptDecode(
        test_support::PinnedCertificateScript(platform_.fake_clock.now));
    platform_.fake_certificates.ScriptStore(store_);
    // PowerShell runs are told apart by a fragment of their command line. The install fragment is
    // looked for first, then the one of the version query; a line with neither is taken for the
    // shortcut and opening step.
    platform_.fake_processes.start = [this](const std::string&, const std::string& line) {
      ProcessScript script;
      if (line.find("Add-AppxPackage") != std::string::npos) {
        script.exit_code = install_exit_;
      } else if (line.find("[Console]::Out.Write") != std::string::npos) {
        script.output = installed_;
      } else {
        script.output = integration_output_;
        script.exit_code = integration_exit_;
      }
      return std::make_unique<FakeProcess>(platform_.log, script);
    };
    // Plays the administrator prompt and the elevated child together: enrolment adds the pinned
    // entry and exits with 10, and an approved removal empties the store and exits with 0. A
    // declined removal throws before a process exists, so the store stays as it was.
    platform_.fake_elevation.start = [this](const std::string&, const std::string& parameters) {
      const bool enrol = parameters.starts_with("--enroll");
      if (enrol) {
        store_.entries.push_back(test_support::PinnedCertificateScript(platform_.fake_clock.now));
      } else if (!removal_approved_) {
        throw PlatformFailure(kErrorCancelled, "The operation was canceled by the user.");
      } else {
        store_.entries.clear();
      }
      return std::make_unique<FakeProcess>(platform_.log,
                                           ProcessScript{.exit_code = enrol ? 10 : 0});
    };
  }

  // Searches from the end, because "certificate released" can be logged more than once in a run
  // and the order tests need the final release. Gives -1 when the event is absent.
  int LastIndexOf(const std::string& event) const {
    const auto& events = platform_.log.events();
    for (int i = static_cast<int>(events.size()) - 1; i >= 0; --i) {
      if (events[static_cast<std::size_t>(i)] == event) return i;
    }
    return -1;
  }
  // Finds the first event by its beginning, for events that end in a path or another changing
  // part. Gives -1 when there is none, which tests also use to show that something did not happen.
  int IndexStartingWith(const std::string& prefix) const {
    const auto& events = platform_.log.events();
    for (std::size_t i = 0; i < events.size(); ++i) {
      if (events[i].starts_with(prefix)) return static_cast<int>(i);
    }
    return -1;
  }
  // The size check is an EXPECT because gtest's ASSERT macros cannot be used in a function that
  // returns a value. With no box, `at(0)` then throws instead of reading past the end.
  const test_support::ShownBox& OnlyBox() const {
    EXPECT_EQ(platform_.fake_user_interface.boxes.size(), 1u);
    return platform_.fake_user_interface.boxes.at(0);
  }
  // Adds each comparison as 0 or 1. Enrolments and removals both count, so a run that adds trust
  // and takes it out again gives 2.
  int ElevatedStarts() const {
    int starts = 0;
    for (const auto& event : platform_.log.events()) starts += event.starts_with("elevated start");
    return starts;
  }

  // Must stay declared before `store_`, which is built with this platform's log: members are made
  // in declaration order and destroyed in the reverse one.
  test_support::FakePlatform platform_;
  test_support::FakeTrustedPeople store_{platform_.log};
  // What the version query prints, and so the installed version as the run sees it.
  std::string installed_;
  int install_exit_ = 0;
  std::string integration_output_;
  int integration_exit_ = 0;
  // Affects removals alone; the scripted enrolment is granted whatever this holds.
  bool removal_approved_ = true;
};

// Nothing is installed and the store starts empty, so the run has to fetch the certificate, enrol
// it and install the package.
TEST_F(InstallerRoadsTest, AFirstInstallationWritesBothFilesUnchangedAndLetsGoInOrder) {
  EXPECT_EQ(RunInteractiveInstaller(platform_), 0);
  EXPECT_EQ(OnlyBox().caption, "Orvel installation complete");
  EXPECT_EQ(OnlyBox().style, 0x40u);
  EXPECT_TRUE(OnlyBox().text.starts_with("Orvel 1.2.3.0 is installed and open.\n\n"));

  // The identifier in the folder's name is the first one a new fake platform hands out, so the
  // full path is known beforehand.
  const auto& files = platform_.fake_files.written;
  const std::string folder = "/tmp/Orvel-Install-0f1e2d3c4b5a49788796a5b4c3d2e1f0";
  ASSERT_EQ(files.count(folder + "/Orvel.appinstaller"), 1u);
  EXPECT_EQ(files.at(folder + "/Orvel.appinstaller"), Bytes(test_support::ValidManifest()));
  EXPECT_EQ(files.at(folder + "/Orvel.PrivateDevelopment.cer"), kCertificateBytes);
  // Request 0 is the manifest and request 1 the certificate. The file name carries the three-part
  // 1.2.3 although the version offered is 1.2.3.0.
  EXPECT_EQ(platform_.fake_https.requests.at(1).address.absolute,
            "https://" + test_support::ApprovedHost() +
                "/orvel-private/packages/Orvel-PrivateTest-1.2.3-x64.cer");
  // The one start is the enrolment; a successful installation leaves the trust in place, so no
  // removal follows.
  EXPECT_EQ(ElevatedStarts(), 1);

  // On success the box is shown while the client, the certificate and the folder are all still
  // held. They go in that order afterwards, and deleting the folder is the very last event of the
  // run.
  const int box = platform_.log.IndexOf("box shown: Orvel installation complete");
  const int client = platform_.log.IndexOf("http client released");
  const int certificate = LastIndexOf("certificate released");
  const int folder_deleted = platform_.log.IndexOf("folder deleted: " + folder);
  EXPECT_LT(box, client);
  EXPECT_LT(client, certificate);
  EXPECT_LT(certificate, folder_deleted);
  EXPECT_EQ(folder_deleted, static_cast<int>(platform_.log.events().size()) - 1);
}

TEST_F(InstallerRoadsTest, TheCurrentRoadFetchesNoCertificateWritesNothingAndAsksNothing) {
  for (const std::string installed : {"1.2.3.0", "1.2.4.0", "2.0"}) {
    SCOPED_TRACE(installed);
    // The same platform serves all three passes. Without clearing, the second pass would find two
    // boxes and two requests, and the order check could match events of an earlier pass.
    platform_.log.Clear();
    platform_.fake_user_interface.boxes.clear();
    platform_.fake_https.requests.clear();
    installed_ = installed;
    EXPECT_EQ(RunInteractiveInstaller(platform_), 0);
    EXPECT_EQ(OnlyBox().caption, "Orvel is already installed");
    EXPECT_TRUE(OnlyBox().text.starts_with("Orvel " + installed + " is already installed"));
    EXPECT_EQ(platform_.fake_https.requests.size(), 1u);
    EXPECT_EQ(IndexStartingWith("file written"), -1);
    EXPECT_EQ(ElevatedStarts(), 0);
    EXPECT_LT(platform_.log.IndexOf("box shown: Orvel is already installed"),
              platform_.log.IndexOf("http client released"));
  }
}

TEST_F(InstallerRoadsTest, AnOlderInstalledVersionWithFewerPartsTakesTheInstallationRoad) {
  installed_ = "1.2.3";
  EXPECT_EQ(RunInteractiveInstaller(platform_), 0);
  EXPECT_EQ(OnlyBox().caption, "Orvel installation complete");
}

TEST_F(InstallerRoadsTest, AFailureReleasesTheClientBeforeTheBoxAndTheRestAfterIt) {
  // With the certificate in the store beforehand, the run goes to the package installation without
  // an enrolment, and exit code 7 reaches the box text.
  store_.entries.push_back(test_support::PinnedCertificateScript(platform_.fake_clock.now));
  install_exit_ = 7;
  EXPECT_EQ(RunInteractiveInstaller(platform_), 1);
  EXPECT_EQ(OnlyBox().caption, "Orvel installation failed");
  EXPECT_EQ(OnlyBox().text,
            "Orvel was not installed.\n\nWindows package installation failed with code 7.");
  EXPECT_EQ(ElevatedStarts(), 0);  // trusted before the run: nothing to take out again
  // The reverse of the success order for the client, which is gone before the failure box appears.
  // The certificate and the folder still outlast the box.
  const int client = platform_.log.IndexOf("http client released");
  const int box = platform_.log.IndexOf("box shown: Orvel installation failed");
  EXPECT_LT(client, box);
  EXPECT_LT(box, LastIndexOf("certificate released"));
  EXPECT_LT(LastIndexOf("certificate released"), IndexStartingWith("folder deleted"));
}

// The store is empty at the start, so the trust is this run's own to undo. The two elevated starts
// are the enrolment and, after exit code 3, the removal that empties the store.
TEST_F(InstallerRoadsTest, AFailedInstallationTakesTheTrustThisRunAddedOutAgain) {
  install_exit_ = 3;
  EXPECT_EQ(RunInteractiveInstaller(platform_), 1);
  EXPECT_EQ(OnlyBox().text,
            "Orvel was not installed.\n\nWindows package installation failed with code 3.");
  EXPECT_EQ(ElevatedStarts(), 2);
  EXPECT_TRUE(store_.entries.empty());
}

// When the removal is declined, its message takes the place of the one about code 3, since the
// user now has a certificate to remove by hand. The entry is indeed still in the store.
TEST_F(InstallerRoadsTest, ARemovalThatFailsToo) {
  install_exit_ = 3;
  removal_approved_ = false;
  EXPECT_EQ(RunInteractiveInstaller(platform_), 1);
  EXPECT_EQ(OnlyBox().text,
            "Orvel was not installed.\n\nWindows did not install Orvel, and it could not remove "
            "the private-development trust certificate. Approve the cleanup prompt or remove the "
            "exact Orvel Private Development certificate from Local Computer > Trusted People.");
  EXPECT_EQ(store_.entries.size(), 1u);
}

// The package installation succeeds and the later step exits with 1. The package is in place by
// then, so there is no removal: one elevated start, one entry left, and the step's own message
// closes the text.
TEST_F(InstallerRoadsTest, AFailureAfterTheInstallationShowsThePostInstallBoxAndKeepsTheTrust) {
  integration_exit_ = 1;
  EXPECT_EQ(RunInteractiveInstaller(platform_), 1);
  EXPECT_EQ(OnlyBox().caption, "Orvel post-install setup needs attention");
  EXPECT_EQ(OnlyBox().text,
            "Orvel was installed, but Windows could not finish its shortcuts or open it.\n\nYou "
            "can open Orvel from the Start menu.\n\nWindows package installation failed with code "
            "1.");
  EXPECT_EQ(store_.entries.size(), 1u);
  EXPECT_EQ(ElevatedStarts(), 1);
}

// The "x" is not a number. Such an answer ends the run with a failure instead of being read as
// "not installed".
TEST_F(InstallerRoadsTest, AFailingVersionQueryStillShowsTheInstallationFailedBox) {
  installed_ = "1.2.x";
  EXPECT_EQ(RunInteractiveInstaller(platform_), 1);
  EXPECT_EQ(OnlyBox().caption, "Orvel installation failed");
  EXPECT_EQ(OnlyBox().text,
            "Orvel was not installed.\n\nWindows returned an invalid installed Orvel version.");
}

// The step runs on the current road too, and its exit code of 0 keeps the result a success. The
// marker and the line break are dropped from the output, and "the Desktop shortcut" is placed
// inside the closing sentence.
TEST_F(InstallerRoadsTest, AnIntegrationNoteClosesTheSuccessText) {
  installed_ = "1.2.3.0";
  integration_output_ = "ORVEL-INCOMPLETE:the Desktop shortcut\n";
  EXPECT_EQ(RunInteractiveInstaller(platform_), 0);
  EXPECT_TRUE(OnlyBox().text.ends_with(
      "Startup follows the choice made inside Orvel Setup.\n\nWindows would not set up the "
      "Desktop shortcut. Orvel is installed and works normally; you can open it from the Start "
      "menu."));
}

// Without a responder the fake makes no client. The work folder exists by then, so it is still
// deleted once the box has been shown.
TEST_F(InstallerRoadsTest, AClientThatCannotBeMadeLeavesNothingToRelease) {
  platform_.fake_https.respond = nullptr;
  EXPECT_EQ(RunInteractiveInstaller(platform_), 1);
  EXPECT_EQ(platform_.log.IndexOf("http client released"), -1);
  EXPECT_LT(platform_.log.IndexOf("box shown: Orvel installation failed"),
            IndexStartingWith("folder deleted"));
}

}  // namespace
}  // namespace orvel
