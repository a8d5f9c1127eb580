#include "platform/text.h"

#include <gtest/gtest.h>

namespace orvel {
namespace {

TEST(TextTest, BlankMeansEmptyOrUnicodeWhiteSpaceOnly) {
  EXPECT_TRUE(IsBlank(""));
  EXPECT_TRUE(IsBlank("   "));
  EXPECT_TRUE(IsBlank("\n"));
  EXPECT_TRUE(IsBlank(" \t\r\n\v\f"));
  EXPECT_TRUE(IsBlank("\xc2\xa0\xe2\x80\x83\xe3\x80\x80"));  // no-break, em and ideographic spaces
  EXPECT_FALSE(IsBlank(" x "));
  EXPECT_FALSE(IsBlank("\xe2\x80\x8b"));  // a zero-width space is not white space
  EXPECT_FALSE(IsBlank("\xff"));
}

// Byte sequences that are not UTF-8 are other characters, even when an overlong form would
// decode to white space.
class NotUtf8Test : public ::testing::TestWithParam<const char*> {};

TEST_P(NotUtf8Test, IsNeitherBlankNorTrimmed) {
  const std::string_view text = GetParam();
  EXPECT_FALSE(IsBlank(text));
  EXPECT_EQ(TrimWhiteSpace(text), text);
  EXPECT_FALSE(ContainsWhiteSpace(text));
}

INSTANTIATE_TEST_SUITE_P(Sequences, NotUtf8Test,
                         ::testing::Values("\xc0\xa0",            // space, overlong in two bytes
                                           "\xc0\x8a",            // line feed, overlong
                                           "\xe0\x80\xa0",        // space, overlong in three
                                           "\xf0\x80\x80\xa0",    // space, overlong in four
                                           "\xe0\x82\x85",        // next line, overlong
                                           "\xf0\x82\x80\x80"));  // en quad, overlong

TEST(TextTest, TrimsUnicodeWhiteSpaceFromBothEnds) {
  EXPECT_EQ(TrimWhiteSpace("\xc2\xa0 a b\r\n"), "a b");
  EXPECT_EQ(TrimWhiteSpace("\xe2\x80\xa8x\xe2\x80\xa9"), "x");
  EXPECT_EQ(TrimWhiteSpace("\xe2\x80\x99"), "\xe2\x80\x99");
}

TEST(TextTest, FindsWhiteSpaceAndFoldsAsciiCase) {
  EXPECT_TRUE(
      ContainsWhiteSpace("a\xc2\x85"
                         "b"));
  EXPECT_FALSE(
      ContainsWhiteSpace("a\xe2\x80\x99"
                         "b"));
  EXPECT_TRUE(EqualsIgnoringAsciiCase("Updates.ORVEL.test", "updates.orvel.TEST"));
  EXPECT_FALSE(EqualsIgnoringAsciiCase("\xc3\x84", "\xc3\xa4"));
}

}  // namespace
}  // namespace orvel
