/*
 * Checks that Windows command lines are quoted in such a way that splitting them gives back the
 * same arguments. Quoting cases are tested in both directions, then a whole line with its program
 * is built and split. The last test gives the splitter hand-written input, including forms that
 * the quoting cases do not produce.
 */
#include "platform/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace orvel {
namespace {

struct QuoteCase {
  std::string argument;
  std::string written;
};
void PrintTo(const QuoteCase& test, std::ostream* out) {
  *out << ::testing::PrintToString(test.argument);
}

class QuoteWindowsArgumentTest : public ::testing::TestWithParam<QuoteCase> {};

TEST_P(QuoteWindowsArgumentTest, WritesAndReadsBack) {
  EXPECT_EQ(QuoteWindowsArgument(GetParam().argument), GetParam().written);
  // Reading the expected text back also guards the table itself: a wrongly written entry would not
  // split into its argument.
  EXPECT_EQ(SplitWindowsArguments(GetParam().written),
            std::vector<std::string>{GetParam().argument});
}

// Backslashes are doubled only before a quote: the two in front of the quote become four, plus one
// to escape it. Trailing ones count when a closing quote follows, so "C:\dir with space\" doubles
// its last one and "\\server\share\" does not. An empty argument needs its quotes or it would
// vanish. The no-break space literal is split because "\xa0" would otherwise take the b of "break"
// as a hex digit.
INSTANTIATE_TEST_SUITE_P(
    Arguments, QuoteWindowsArgumentTest,
    ::testing::Values(
        QuoteCase{"--enroll-private-signing-certificate", "--enroll-private-signing-certificate"},
        QuoteCase{"C:\\Temp\\x.cer", "C:\\Temp\\x.cer"}, QuoteCase{"", "\"\""},
        QuoteCase{"C:\\Users\\Ann Lee\\x.cer", "\"C:\\Users\\Ann Lee\\x.cer\""},
        QuoteCase{"say \"hi\"", "\"say \\\"hi\\\"\""},
        QuoteCase{"a\\\\\"b", "\"a\\\\\\\\\\\"b\""},  // two backslashes before a quote
        QuoteCase{"C:\\dir with space\\", "\"C:\\dir with space\\\\\""},
        QuoteCase{"trail\\\\ x\\\\", "\"trail\\\\ x\\\\\\\\\""},
        QuoteCase{"line\nfeed", "\"line\nfeed\""}, QuoteCase{"it's", "it's"},
        QuoteCase{"\xe2\x80\x99quoted\xe2\x80\x99", "\xe2\x80\x99quoted\xe2\x80\x99"},
        QuoteCase{"no\xc2\xa0"
                  "break",
                  "\"no\xc2\xa0"
                  "break\""},
        QuoteCase{"\\\\server\\share\\", "\\\\server\\share\\"}));

TEST(CommandLineTest, AWholeLineSplitsBackIntoTheProgramAndItsArguments) {
  const std::vector<std::string> arguments{"-NoLogo", "-Command",
                                           "$a='x y';Write-Output \"$a\"\nexit 0", "", "end\\"};
  const std::string line = BuildWindowsCommandLine("C:\\Windows\\power shell.exe", arguments);
  std::vector<std::string> expected{"C:\\Windows\\power shell.exe"};
  expected.insert(expected.end(), arguments.begin(), arguments.end());
  EXPECT_EQ(SplitWindowsCommandLine(line), expected);
  // The path has 26 characters; two quotes and the separating space make 29.
  EXPECT_EQ(line.substr(0, 29), "\"C:\\Windows\\power shell.exe\" ");
}

TEST(CommandLineTest, SplitsByTheWindowsRules) {
  using Args = std::vector<std::string>;
  EXPECT_EQ(SplitWindowsArguments("  a\tb  "), (Args{"a", "b"}));
  // Backslashes not followed by a quote stay as they are; an escaped quote is plain text and opens
  // nothing.
  EXPECT_EQ(SplitWindowsArguments("a\\\\b \\\"c"), (Args{"a\\\\b", "\"c"}));
  // A doubled quote inside quotes gives one quote and the quoted part goes on, so the space after
  // "a" does not split.
  EXPECT_EQ(SplitWindowsArguments("\"a \"\"b\" c"), (Args{"a \"b", "c"}));
  EXPECT_EQ(SplitWindowsArguments("x\"y z\"w"), (Args{"xy zw"}));
  // No text means no arguments, not one empty argument.
  EXPECT_EQ(SplitWindowsArguments(""), Args{});
  EXPECT_EQ(SplitWindowsCommandLine("C:\\a\\b.exe x"), (Args{"C:\\a\\b.exe", "x"}));
  EXPECT_EQ(JoinWindowsArguments({"--remove-private-signing-certificate", "/tmp/a b/x.cer"}),
            "--remove-private-signing-certificate \"/tmp/a b/x.cer\"");
}

}  // namespace
}  // namespace orvel
