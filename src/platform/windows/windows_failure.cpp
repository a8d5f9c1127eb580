/*
 * Turns Windows error codes into readable text and typed failures. ThrowFileError picks the kind
 * by which callers tell file errors apart and takes its wording from SystemMessage.
 */
#include "platform/windows/windows_failure.h"

#include "platform/windows/wide_text.h"

namespace orvel::windows {

std::string SystemMessage(DWORD error) {
  wchar_t* buffer = nullptr;
  // The system allocates this buffer, so it must go back through LocalFree. Inserts are ignored
  // because no arguments are passed to fill places such as %1.
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, error, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  std::wstring text = length > 0 && buffer != nullptr ? std::wstring(buffer, length) : L"";
  if (buffer != nullptr) LocalFree(buffer);
  while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r' || text.back() == L' ')) {
    text.pop_back();
  }
  if (text.empty()) return "Windows error " + std::to_string(error) + ".";
  // A conversion failure must not replace the error being reported, so it ends in the numbered
  // fallback, for example "Windows error 5."
  try {
    return ToUtf8(text);
  } catch (const ArgumentFailure&) {
    return "Windows error " + std::to_string(error) + ".";
  }
}

void ThrowFileError(DWORD error, const std::string& path) {
  const std::string message = path + ": " + SystemMessage(error);
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
      throw FileNotFoundFailure(message);
    case ERROR_PATH_NOT_FOUND:
      throw DirectoryNotFoundFailure(message);
    case ERROR_ACCESS_DENIED:
      throw AccessDeniedFailure(message);
    case ERROR_SHARING_VIOLATION:
      throw SharingViolationFailure(message);
    case ERROR_FILENAME_EXCED_RANGE:
      throw PathTooLongFailure(message);
    default:
      throw InputOutputFailure(message);
  }
}

}  // namespace orvel::windows
