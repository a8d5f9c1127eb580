/*
 * Converts text between UTF-8 and UTF-16 with two system calls each way: the first measures and
 * validates, the second fills a string of exactly that size. Both directions share one length
 * check, and ToWidePath adds its own test before using ToWide.
 */
#include "platform/windows/wide_text.h"

#include <climits>

#include "platform/failure.h"
#include "platform/windows/win32.h"

namespace orvel::windows {
namespace {

// The Windows calls take their lengths as int, so a larger size would be cut by the cast.
int CheckedLength(std::size_t size) {
  if (size > static_cast<std::size_t>(INT_MAX)) {
    throw ArgumentFailure("text", "The text is too long.");
  }
  return static_cast<int>(size);
}

}  // namespace

std::wstring ToWide(std::string_view text) {
  // The system call treats a length of zero as an error, so empty text must return before it.
  if (text.empty()) return {};
  const int length = CheckedLength(text.size());
  const int needed =
      MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), length, nullptr, 0);
  if (needed <= 0) throw ArgumentFailure("text", "The text is not valid UTF-8.");
  std::wstring wide(static_cast<std::size_t>(needed), L'\0');
  MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), length, wide.data(), needed);
  return wide;
}

std::string ToUtf8(std::wstring_view text) {
  if (text.empty()) return {};
  const int length = CheckedLength(text.size());
  const int needed = WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text.data(), length,
                                         nullptr, 0, nullptr, nullptr);
  if (needed <= 0) throw ArgumentFailure("text", "The text is not valid UTF-16.");
  std::string narrow(static_cast<std::size_t>(needed), '\0');
  WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text.data(), length, narrow.data(), needed,
                      nullptr, nullptr);
  return narrow;
}

// A Windows call reads a path up to its first NUL, so "a", NUL, "b" would silently name "a".
std::wstring ToWidePath(std::string_view path) {
  if (path.find('\0') != std::string_view::npos) {
    throw ArgumentFailure("path", "Illegal characters in path.");
  }
  return ToWide(path);
}

}  // namespace orvel::windows
