#include "package/package_commands.h"

#include <gtest/gtest.h>

#include "platform/command_line.h"
#include "support/fake_platform.h"

namespace orvel {
namespace {

using test_support::FakePlatform;

// The command text that reached PowerShell: the last argument of its command line.
std::string CommandOf(const FakePlatform& platform) {
  // This gives the whole script as long as the script is one quoted argument with nothing after
  // it. It is returned by value, so it outlives the temporary vector of the split.
  return SplitWindowsCommandLine(platform.fake_processes.last_command_line).back();
}

TEST(InstallPackageTest, HandsTheManifestPathToTheAppInstallerAsAnEscapedLiteral) {
  FakePlatform platform;
  platform.fake_processes.Script({.output = "whatever the installer says"});

  InstallPackage(platform, "/tmp/O'Brien\u2019s/Orvel-Install-1/Orvel.appinstaller");

  // The ASCII apostrophe and U+2019 both come out doubled, because PowerShell ends a single-quoted
  // literal at either; undoubled, the path would stop after the O and the rest would be parsed as
  // code.
  EXPECT_EQ(CommandOf(platform),
            "$ErrorActionPreference='Stop';Add-AppxPackage -Path "
            "'/tmp/O''Brien\u2019\u2019s/Orvel-Install-1/Orvel.appinstaller' -AppInstallerFile "
            "-ForceTargetApplicationShutdown");
  EXPECT_TRUE(platform.log.Contains("process waited: 600000 ms"));
}

TEST(InstallPackageTest, AFailedInstallationGoesOn) {
  FakePlatform platform;
  platform.fake_processes.Script({.exit_code = 1});
  EXPECT_THROW(InstallPackage(platform, "/tmp/Orvel.appinstaller"), InvalidOperationFailure);
}

TEST(ReadInstalledVersionTest, AsksForThePackageOfThePublisherAndFamilyWithinAMinute) {
  FakePlatform platform;
  // No output with exit code zero means that no package matched, which is an empty optional and
  // not a failure.
  platform.fake_processes.Script({});

  EXPECT_EQ(ReadInstalledVersion(platform), std::nullopt);

  EXPECT_EQ(CommandOf(platform),
            "$ErrorActionPreference='Stop';$p=Get-AppxPackage -Name "
            "'Orvel.PrivateDevelopment'|Where-Object {$_.Publisher -ceq 'CN=Orvel Private "
            "Development' -and $_.PackageFamilyName -ceq "
            "'Orvel.PrivateDevelopment_p4tq8wn2e6kzr'}|Sort-Object Version "
            "-Descending|Select-Object -First 1;if($null -ne "
            "$p){[Console]::Out.Write($p.Version.ToString())}");
  EXPECT_TRUE(platform.log.Contains("process waited: 60000 ms"));
}

struct VersionCase {
  std::string output;
  std::optional<std::vector<std::int32_t>> parts;  // nothing: not installed
  // When set, parts is not looked at: the test returns first.
  bool invalid = false;
};
// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// VersionCase.
void PrintTo(const VersionCase& test, std::ostream* out) {
  *out << ::testing::PrintToString(test.output);
}

class VersionOutputTest : public ::testing::TestWithParam<VersionCase> {};

TEST_P(VersionOutputTest, ReadsTheTrimmedOutputAsAVersion) {
  FakePlatform platform;
  platform.fake_processes.Script({.output = GetParam().output});
  if (GetParam().invalid) {
    try {
      ReadInstalledVersion(platform);
      FAIL() << "no failure";
    } catch (const InvalidOperationFailure& failure) {
      EXPECT_EQ(failure.message(), "Windows returned an invalid installed Orvel version.");
    }
    return;
  }
  const auto version = ReadInstalledVersion(platform);
  if (!GetParam().parts) {
    EXPECT_EQ(version, std::nullopt);
  } else {
    ASSERT_TRUE(version.has_value());
    EXPECT_EQ(version->parts(), *GetParam().parts);
  }
}

// Two to four parts pass; one or five fail. A part may carry leading white space or a plus sign,
// as in "1. 2.+3.0", but no minus. 2147483647 is the largest signed 32-bit value, so 2147483648
// fails. Trimming covers U+00A0 and U+2003 as well, but touches the ends alone: two versions on
// two lines stay invalid.
INSTANTIATE_TEST_SUITE_P(
    Outputs, VersionOutputTest,
    ::testing::Values(
        VersionCase{"1.2.3.0\n", std::vector{1, 2, 3, 0}},
        VersionCase{"\r\n 1.2.3.0 \r\n", std::vector{1, 2, 3, 0}},
        VersionCase{"4.5", std::vector{4, 5}}, VersionCase{"1. 2.+3.0", std::vector{1, 2, 3, 0}},
        VersionCase{"2147483647.0.0.0", std::vector{2147483647, 0, 0, 0}},
        VersionCase{"", std::nullopt}, VersionCase{" \t\r\n", std::nullopt},
        VersionCase{"\u00A0\u2003", std::nullopt}, VersionCase{"1", std::nullopt, true},
        VersionCase{"1.2.3.4.5", std::nullopt, true}, VersionCase{"1.2.a.0", std::nullopt, true},
        VersionCase{"1.-2.3.0", std::nullopt, true},
        VersionCase{"2147483648.0", std::nullopt, true},
        VersionCase{"1.2.3.0\n1.2.3.0", std::nullopt, true}));

TEST(ReadInstalledVersionTest, AFailedQueryGoesOn) {
  FakePlatform platform;
  // The time-out has to surface; an empty optional here would read as "not installed".
  platform.fake_processes.Script({.never_exits = true});
  EXPECT_THROW(ReadInstalledVersion(platform), TimeoutFailure);
}

}  // namespace
}  // namespace orvel
