// The clock and the random identifiers.
#include <gtest/gtest.h>

#include <chrono>
#include <ctime>

#include "platform/platform.h"
#include "platform/windows/file_time.h"
#include "platform/windows/win32.h"

namespace orvel {
namespace {

TEST(WindowsClockTest, UtcNowIsTheSystemTime) {
  const auto platform = CreateSystemPlatform();
  const auto now = std::chrono::system_clock::to_time_t(platform->clock().UtcNow());
  // Both values are whole seconds read at slightly different moments, so a tick between the
  // readings can already make them differ by one. The second unit of slack covers a slow run.
  EXPECT_LE(std::abs(now - std::time(nullptr)), 2);
}

// The callers' initialisers follow SYSTEMTIME's field order, in which the day of the week stands
// before the day: {2099, 12, 4, 31, ...} is Thursday, 31 December 2099.
FILETIME FileTimeOf(SYSTEMTIME date) {
  FILETIME time{};
  EXPECT_TRUE(SystemTimeToFileTime(&date, &time));
  return time;
}

// A system_clock that counts nanoseconds in 64 bits reaches only from about 1677 to 2262. The
// years 9999 and 1601 fall outside on either side, so the conversion must stop at the nearer limit
// instead of overflowing.
TEST(WindowsClockTest, FileTimesBeyondTheClocksSpanStayAtItsFarEnd) {
  using std::chrono::system_clock;
  // A certificate's "no well-defined end".
  EXPECT_EQ(windows::FileTimeToTimePoint(FileTimeOf({9999, 12, 5, 31, 23, 59, 59, 0})),
            system_clock::time_point::max());
  EXPECT_EQ(windows::FileTimeToTimePoint(FileTimeOf({1601, 1, 1, 1, 0, 0, 0, 0})),
            system_clock::time_point::min());
  const auto in_2099 = windows::FileTimeToTimePoint(FileTimeOf({2099, 12, 4, 31, 0, 0, 0, 0}));
  // Midnight UTC on 1 January 2100 is 4102444800, and one day (86400 s) less gives this value.
  EXPECT_EQ(system_clock::to_time_t(in_2099), 4102358400);
}

TEST(WindowsRandomTest, UuidBytesFollowTheOrderOfTheGuidText) {
  const auto platform = CreateSystemPlatform();
  const auto first = platform->random().NewUuid();
  EXPECT_NE(first, platform->random().NewUuid());
  EXPECT_EQ(first[6] >> 4, 4) << "version 4";
  EXPECT_EQ(first[8] & 0xC0, 0x80) << "RFC 4122 variant";
  // The same bytes read back as a GUID and written by Windows give the same digits.
  GUID guid{};
  // A UUID's bytes run from the most significant down, while Data1 to Data3 are native
  // little-endian integers. Copying the memory would reverse them, so they are built by shifts:
  // bytes 01 02 03 04 become 0x01020304.
  guid.Data1 =
      (static_cast<unsigned long>(first[0]) << 24) | (first[1] << 16) | (first[2] << 8) | first[3];
  guid.Data2 = static_cast<unsigned short>((first[4] << 8) | first[5]);
  guid.Data3 = static_cast<unsigned short>((first[6] << 8) | first[7]);
  for (int i = 0; i < 8; ++i) guid.Data4[i] = first[8 + i];
  // The text takes 38 characters with its braces and hyphens, plus the terminator. StringFromGUID2
  // returns 0 when the buffer is too small.
  wchar_t text[40];
  ASSERT_GT(StringFromGUID2(guid, text, 40), 0);
  std::wstring digits;
  for (const wchar_t* c = text; *c != L'\0'; ++c) {
    if (*c != L'{' && *c != L'}' && *c != L'-') digits.push_back(*c);
  }
  std::wstring expected;
  for (const auto byte : first) {
    static constexpr wchar_t kDigits[] = L"0123456789ABCDEF";
    expected.push_back(kDigits[byte >> 4]);
    expected.push_back(kDigits[byte & 0xF]);
  }
  EXPECT_EQ(digits, expected);
}

}  // namespace
}  // namespace orvel
