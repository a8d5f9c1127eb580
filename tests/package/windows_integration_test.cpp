#include "package/windows_integration.h"

#include <gtest/gtest.h>

#include "platform/command_line.h"
#include "support/fake_platform.h"

namespace orvel {
namespace {

using test_support::FakePlatform;

// Moves on by one character after a hit, so overlapping hits count too: "aa" is found twice in
// "aaa".
std::size_t CountOf(std::string_view text, std::string_view part) {
  std::size_t count = 0;
  for (std::size_t at = text.find(part); at != std::string_view::npos;
       at = text.find(part, at + 1)) {
    ++count;
  }
  return count;
}

TEST(IntegrationScriptTest, HoldsEachPlaceholderOnceInsideALiteralAndLineFeedsAlone) {
  const std::string_view script = kIntegrationScriptTemplate;
  for (const char* placeholder : {"__PACKAGE_NAME__", "__PUBLISHER__", "__PACKAGE_FAMILY_NAME__"}) {
    // One hit in total and one hit with quotes around it together prove that the sole occurrence
    // is a whole single-quoted literal. A second, bare occurrence would pass the quoted check but
    // fail this one.
    EXPECT_EQ(CountOf(script, placeholder), 1u) << placeholder;
    EXPECT_EQ(CountOf(script, "'" + std::string(placeholder) + "'"), 1u) << placeholder;
  }
  // A carriage return could slip in through the line endings of the source file and would then be
  // part of the script text.
  EXPECT_EQ(script.find('\r'), std::string_view::npos);
  EXPECT_EQ(CountOf(script, "ORVEL-INCOMPLETE:"), 1u);
}

TEST(IntegrationScriptTest, RunsTheStepsInOrderWithTheirCommandsTextsAndPhrases) {
  // These parts must follow one another, but the text between them is not checked. Repeated
  // entries need separate occurrences: the second ".CreateShortcut($path)" opens the saved
  // shortcut again to compare its target and arguments, and "'Orvel.lnk'" comes once for the
  // Desktop and once for the Start menu. A new step in the script belongs at the matching place
  // here.
  const std::vector<std::string_view> in_order = {
      "$ErrorActionPreference='Stop'",
      "Get-AppxPackage -Name '__PACKAGE_NAME__'",
      "Where-Object { $_.Publisher -ceq '__PUBLISHER__' -and $_.PackageFamilyName -ceq "
      "'__PACKAGE_FAMILY_NAME__' }",
      "Sort-Object Version -Descending | Select-Object -First 1",
      "throw 'Windows did not register Orvel.'",
      "'shell:AppsFolder\\' + $package.PackageFamilyName + '!Orvel'",
      "'LocalApplicationData'",
      "\"$env:SystemRoot\\explorer.exe\"",
      "'Assets\\Orvel.Logo.ico'",
      "Test-Path -LiteralPath $sourceIcon -PathType Leaf",
      "throw 'no icon asset'",
      "New-Item -ItemType Directory -Path $iconDirectory -Force | Out-Null",
      "'Orvel.ico'",
      "Copy-Item -LiteralPath $sourceIcon -Destination $candidate -Force",
      "'the Orvel icon'",
      "New-Object -ComObject WScript.Shell",
      "'the Desktop and Start menu shortcuts'",
      ".CreateShortcut($path)",
      ".TargetPath = $explorer",
      ".Arguments = $target",
      ".WorkingDirectory = $localAppData",
      ".Description = 'Open Orvel'",
      ".IconLocation = $icon + ',0'",
      ".Save()",
      ".CreateShortcut($path)",
      "-ne $explorer -or $saved.Arguments -ne $target",
      "throw 'Windows did not preserve the Orvel shortcut.'",
      "'Desktop'",
      "Test-Path -LiteralPath $desktop -PathType Container",
      "throw 'Windows did not expose the Desktop folder.'",
      "'Orvel.lnk'",
      "'the Desktop shortcut'",
      "$package.PackageFamilyName + '!Orvel'",
      "Get-StartApps | Where-Object AppID -eq $appId | Select-Object -First 1",
      "'Programs'",
      "Test-Path -LiteralPath $programs -PathType Container",
      "throw 'Windows did not expose the Start menu folder.'",
      "'Orvel.lnk'",
      "'the Start menu shortcut'",
      "'HKCU:\\Software\\Microsoft\\Windows\\CurrentVersion\\Run'",
      "Test-Path -LiteralPath $runKey",
      "Remove-ItemProperty -LiteralPath $runKey -Name 'Orvel' -ErrorAction SilentlyContinue",
      "Get-ItemPropertyValue -LiteralPath $runKey -Name 'Orvel' -ErrorAction SilentlyContinue",
      "throw 'Windows did not remove the old Orvel startup setting.'",
      "'clearing the old startup setting'",
      "Start-Process explorer.exe -ArgumentList $target",
      "'opening Orvel for you'",
      "'ORVEL-INCOMPLETE:' + ($incomplete -join '; ')",
  };
  const std::string_view script = kIntegrationScriptTemplate;
  std::size_t at = 0;
  for (const std::string_view part : in_order) {
    const std::size_t found = script.find(part, at);
    // Stops at the first missing part, because an offset computed from npos would make the later
    // searches meaningless.
    ASSERT_NE(found, std::string_view::npos) << "missing after offset " << at << ": " << part;
    // The next search starts behind the whole match; starting at the match itself would let a
    // repeated entry find the same text again.
    at = found + part.size();
  }
}

TEST(TryConfigureWindowsIntegrationTest, RunsTheFilledScriptWithinAMinute) {
  FakePlatform platform;
  platform.fake_processes.Script({});

  // No marker in the output means that nothing was left undone, so there is no note.
  EXPECT_EQ(TryConfigureWindowsIntegrationAndOpen(platform), std::nullopt);

  const std::string script =
      SplitWindowsCommandLine(platform.fake_processes.last_command_line).back();
  // The placeholders begin and end with two underscores, so none left means that the three were
  // replaced.
  EXPECT_EQ(script.find("__"), std::string::npos);
  EXPECT_NE(script.find("Get-AppxPackage -Name 'Orvel.PrivateDevelopment'"), std::string::npos);
  EXPECT_NE(script.find("$_.Publisher -ceq 'CN=Orvel Private Development' -and "
                        "$_.PackageFamilyName -ceq 'Orvel.PrivateDevelopment_p4tq8wn2e6kzr'"),
            std::string::npos);
  EXPECT_TRUE(platform.log.Contains("process waited: 60000 ms"));
}

TEST(TryConfigureWindowsIntegrationTest, AFailedRunGoesOn) {
  FakePlatform platform;
  // An unregistered package makes the script throw, which ends PowerShell with a non-zero code.
  // That is a failure and not a note, and the message carries the code, not the error text.
  platform.fake_processes.Script({.error = "Windows did not register Orvel.", .exit_code = 1});
  try {
    TryConfigureWindowsIntegrationAndOpen(platform);
    FAIL() << "no failure";
  } catch (const InvalidOperationFailure& failure) {
    EXPECT_EQ(failure.message(), "Windows package installation failed with code 1.");
  }
}

class MarkerTest
    : public ::testing::TestWithParam<std::pair<std::string, std::optional<std::string>>> {};

TEST_P(MarkerTest, TheFirstMarkerLineDecidesTheNote) {
  FakePlatform platform;
  platform.fake_processes.Script({.output = GetParam().first});
  EXPECT_EQ(TryConfigureWindowsIntegrationAndOpen(platform), GetParam().second);
}

// The marker has to begin its line, apart from white space, and match in case, so "note
// ORVEL-INCOMPLETE:" and the lower-case form give nothing. The text after it is trimmed, which
// also removes the carriage return. The first marker line decides even when it is blank:
// "ORVEL-INCOMPLETE:  " followed by a line with "second" gives no note, not "second".
INSTANTIATE_TEST_SUITE_P(
    Outputs, MarkerTest,
    ::testing::Values(std::pair{"", std::nullopt}, std::pair{"Opened.\n", std::nullopt},
                      std::pair{"ORVEL-INCOMPLETE:the Orvel icon\n", "the Orvel icon"},
                      std::pair{"ORVEL-INCOMPLETE:the Orvel icon; opening Orvel for you",
                                "the Orvel icon; opening Orvel for you"},
                      std::pair{"noise\r\nORVEL-INCOMPLETE:the Desktop shortcut\r\n",
                                "the Desktop shortcut"},
                      std::pair{"\n\n \t ORVEL-INCOMPLETE:the Orvel icon", "the Orvel icon"},
                      std::pair{"ORVEL-INCOMPLETE:   the Orvel icon  \t", "the Orvel icon"},
                      std::pair{"orvel-incomplete:the Orvel icon\n", std::nullopt},
                      std::pair{"note ORVEL-INCOMPLETE:the Orvel icon\n", std::nullopt},
                      std::pair{"ORVEL-INCOMPLETE:first\nORVEL-INCOMPLETE:second\n", "first"},
                      std::pair{"ORVEL-INCOMPLETE:  \nORVEL-INCOMPLETE:second\n", std::nullopt},
                      std::pair{"ORVEL-INCOMPLETE:\r\nORVEL-INCOMPLETE:second\n", std::nullopt}));

class DescribeNoteTest
    : public ::testing::TestWithParam<std::pair<std::optional<std::string>, std::string>> {};

// The empty string for a missing note lets a caller append the result to a message without a
// check; the two line feeds set a real note apart as its own paragraph.
TEST_P(DescribeNoteTest, GivesASentenceAfterTwoLineFeedsOrNothing) {
  EXPECT_EQ(DescribeIntegrationNote(GetParam().first), GetParam().second);
}

// A missing, empty or blank note gives the same empty result. The note is trimmed before the full
// stop is added, so the trailing space of the last case does not end up in front of it.
INSTANTIATE_TEST_SUITE_P(
    Notes, DescribeNoteTest,
    ::testing::Values(
        std::pair{std::optional<std::string>(), ""}, std::pair{std::optional<std::string>(""), ""},
        std::pair{std::optional<std::string>(" \t\n"), ""},
        std::pair{std::optional<std::string>("the Orvel icon"),
                  "\n\nWindows would not set up the Orvel icon. Orvel is installed and works "
                  "normally; you can open it from the Start menu."},
        std::pair{std::optional<std::string>("  the Desktop shortcut; opening Orvel for you "),
                  "\n\nWindows would not set up the Desktop shortcut; opening Orvel for you. "
                  "Orvel is installed and works normally; you can open it from the Start menu."}));

}  // namespace
}  // namespace orvel
