// Strict UTF-8 and UTF-16 conversion, and Windows error codes turned into failure kinds.
#include <gtest/gtest.h>

#include <functional>

#include "platform/failure.h"
#include "platform/windows/wide_text.h"
#include "platform/windows/windows_failure.h"

namespace orvel {
namespace {

TEST(WindowsTextTest, ConvertsBothWaysAndRefusesInvalidText) {
  // The four characters take 1, 2, 3 and 4 bytes in UTF-8. With Windows' 16-bit wchar_t the emoji
  // becomes a surrogate pair, so the wide text has five units.
  const std::string text = "a\xC3\xA9\xE4\xB8\xAD\xF0\x9F\x98\x80";  // a, e acute, a CJK, an emoji
  const std::wstring wide = windows::ToWide(text);
  EXPECT_EQ(wide, std::wstring(L"a\u00e9\u4e2d\U0001F600"));
  EXPECT_EQ(windows::ToUtf8(wide), text);
  EXPECT_EQ(windows::ToWide(""), L"");
  // In order: a lead byte without its continuation, an overlong NUL, an encoded surrogate, a byte
  // that UTF-8 never uses, and a continuation byte without a lead.
  for (const char* invalid : {"\xC3", "\xC0\x80", "\xED\xA0\x80", "\xFF", "a\x80"}) {
    EXPECT_THROW(windows::ToWide(invalid), ArgumentFailure) << invalid;
  }
  // A high surrogate without its partner has no UTF-8 form and must be refused, not replaced.
  EXPECT_THROW(windows::ToUtf8(std::wstring(1, static_cast<wchar_t>(0xD800))), ArgumentFailure);
  EXPECT_THROW(windows::ToWidePath(std::string("a\0b", 3)), ArgumentFailure);
}

struct ErrorCase {
  DWORD error;
  std::function<bool(const Failure&)> is_kind;
  const char* kind;
};

class WindowsFileErrorTest : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(WindowsFileErrorTest, MapsToItsKindWithTheSystemsText) {
  try {
    windows::ThrowFileError(GetParam().error, "C:\\x");
  } catch (const Failure& failure) {
    EXPECT_TRUE(GetParam().is_kind(failure)) << GetParam().kind;
    // rfind with position 0 can only match at the start. The prefix is six characters long, so the
    // size check below proves that some text follows it.
    EXPECT_EQ(failure.message().rfind("C:\\x: ", 0), 0u) << failure.message();
    EXPECT_GT(failure.message().size(), 6u);
    // Windows ends its system messages with a line break, which must not reach the failure's text.
    EXPECT_NE(failure.message().back(), '\n');
  }
}

// typeid on the reference gives the thrown object's own type, so a derived kind does not match. A
// dynamic_cast would let a more specific failure pass for the general one.
template <typename Kind>
bool Exactly(const Failure& failure) {
  return typeid(failure) == typeid(Kind);
}

INSTANTIATE_TEST_SUITE_P(
    Codes, WindowsFileErrorTest,
    ::testing::Values(
        ErrorCase{ERROR_FILE_NOT_FOUND, Exactly<FileNotFoundFailure>, "file not found"},
        ErrorCase{ERROR_PATH_NOT_FOUND, Exactly<DirectoryNotFoundFailure>, "directory not found"},
        ErrorCase{ERROR_ACCESS_DENIED, Exactly<AccessDeniedFailure>, "access denied"},
        ErrorCase{ERROR_SHARING_VIOLATION, Exactly<SharingViolationFailure>, "sharing"},
        ErrorCase{ERROR_FILENAME_EXCED_RANGE, Exactly<PathTooLongFailure>, "path too long"},
        ErrorCase{ERROR_DISK_FULL, Exactly<InputOutputFailure>, "other"},
        ErrorCase{ERROR_ALREADY_EXISTS, Exactly<InputOutputFailure>, "other"}));

TEST(WindowsErrorTest, PlatformFailuresCarryTheCode) {
  try {
    windows::ThrowPlatformError(ERROR_CANCELLED);
  } catch (const PlatformFailure& failure) {
    EXPECT_EQ(failure.error_code(), kErrorCancelled);
    EXPECT_FALSE(failure.message().empty());
  }
  // Even a code without a system text of its own must give some message.
  EXPECT_EQ(windows::SystemMessage(0xDEADBEEF).empty(), false);
}

}  // namespace
}  // namespace orvel
