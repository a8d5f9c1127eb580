// The package commands against the demo's simulation of the package manager.
#include <gtest/gtest.h>

#include <filesystem>

#include "package/package_commands.h"
#include "package/windows_integration.h"
#include "platform/failure.h"
#include "support/standin_machine.h"

namespace orvel {
namespace {

constexpr char kManifest[] =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
    "<AppInstaller xmlns=\"http://schemas.microsoft.com/appx/appinstaller/2021\" "
    "Version=\"1.4.0.0\" Uri=\"https://updates.orvel.test/orvel-private/updates/"
    "Orvel.appinstaller\">\n"
    "  <MainPackage Name=\"Orvel.PrivateDevelopment\" Publisher=\"CN=Orvel Private "
    "Development\"\n"
    "               Version=\"1.4.0.0\" ProcessorArchitecture=\"x64\"\n"
    "               Uri=\"https://updates.orvel.test/orvel-private/packages/"
    "Orvel.PrivateDevelopment_1.4.0.0_x64.msix\" />\n"
    "</AppInstaller>\n";

class DemoPowerShellTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Must come before any package command, since those start the PowerShell installed here.
    machine.InstallPowerShellFrom(ORVEL_DEMO_POWERSHELL);
    // A work folder whose name holds an apostrophe, as a user folder may.
    manifest = machine.Path("Users/O'Brien/Orvel.appinstaller");
    // The folder has to exist before the manifest is written into it. The apostrophe would end a
    // single-quoted PowerShell string early, so every installation here also tests the quoting of
    // the path.
    std::filesystem::create_directories(machine.Path("Users/O'Brien"));
    machine.WriteExecutable("Users/O'Brien/Orvel.appinstaller", kManifest);
  }
  bool Exists(std::string_view relative) const {
    return std::filesystem::exists(machine.Path(relative));
  }

  test_support::StandInMachine machine;
  std::unique_ptr<Platform> platform = CreateSystemPlatform();
  std::string manifest;
};

TEST_F(DemoPowerShellTest, InstallsReportsTheVersionAndSetsUpTheDesktop) {
  // No package yet is an ordinary answer, an empty optional and not a failure.
  EXPECT_EQ(ReadInstalledVersion(*platform), std::nullopt);
  // Seeds the Run key with a foreign entry beside Orvel's own. The integration must take out only
  // the Orvel line and leave the other as it was.
  machine.WriteExecutable("Registry/HKCU/Software/Microsoft/Windows/CurrentVersion/Run",
                          "Other=other.exe\nOrvel=orvel.exe\n");

  InstallPackage(*platform, manifest);

  EXPECT_EQ(ReadInstalledVersion(*platform), PackageVersion({1, 4, 0, 0}));
  // An empty result means that no step was left undone.
  EXPECT_EQ(TryConfigureWindowsIntegrationAndOpen(*platform), std::nullopt);
  EXPECT_TRUE(Exists("Users/Default/AppData/Local/Orvel/Orvel.ico"));
  // The shortcut names an icon only when the icon could be copied; the next test checks the
  // opposite.
  EXPECT_NE(machine.Read("Users/Default/Desktop/Orvel.lnk").find("IconLocation="),
            std::string::npos);
  EXPECT_TRUE(
      Exists("Users/Default/AppData/Roaming/Microsoft/Windows/Start Menu/Programs/Orvel.lnk"));
  EXPECT_EQ(machine.Read("Registry/HKCU/Software/Microsoft/Windows/CurrentVersion/Run"),
            "Other=other.exe\n");
  // The log holds exactly one line, so the app was opened once, through its package family name
  // and application id.
  EXPECT_EQ(machine.Read("Logs/Opened.log"),
            "explorer.exe shell:AppsFolder\\Orvel.PrivateDevelopment_p4tq8wn2e6kzr!Orvel\n");
}

TEST_F(DemoPowerShellTest, NamesTheStepsItLeftUndone) {
  InstallPackage(*platform, manifest);
  // Removed after the installation, so the package counts as installed while its icon is missing.
  std::filesystem::remove(machine.Path("Packages/Orvel.PrivateDevelopment/Assets/Orvel.Logo.ico"));
  // Lists the app in the Start menu beforehand, in lower case. The match must ignore case, and the
  // integration then makes no Start menu shortcut of its own.
  machine.WriteExecutable("Users/Default/StartApps",
                          "orvel.privatedevelopment_p4tq8wn2e6kzr!orvel\n");

  // Only the icon is reported. The Desktop shortcut is still made, just without an icon location,
  // and the skipped Start menu shortcut does not count as left undone.
  EXPECT_EQ(TryConfigureWindowsIntegrationAndOpen(*platform), "the Orvel icon");
  EXPECT_EQ(machine.Read("Users/Default/Desktop/Orvel.lnk").find("IconLocation="),
            std::string::npos);
  EXPECT_FALSE(
      Exists("Users/Default/AppData/Roaming/Microsoft/Windows/Start Menu/Programs/Orvel.lnk"));
}

TEST_F(DemoPowerShellTest, FailsAnInstallationWhenToldToAndTheIntegrationWithoutThePackage) {
  // The presence of this empty file makes the simulated installation fail.
  machine.WriteExecutable("Packages/fail-install", "");
  EXPECT_THROW(InstallPackage(*platform, manifest), InvalidOperationFailure);
  // The failed installation leaves no package behind, so the integration below has nothing to work
  // on. That is raised as a failure and not returned as a note about undone steps.
  EXPECT_EQ(ReadInstalledVersion(*platform), std::nullopt);
  EXPECT_THROW(TryConfigureWindowsIntegrationAndOpen(*platform), InvalidOperationFailure);
}

}  // namespace
}  // namespace orvel
