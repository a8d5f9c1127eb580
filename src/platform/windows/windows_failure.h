// Windows error codes turned into the installer's failure kinds, with the system's own text.
#pragma once

#include <string>

#include "platform/failure.h"
#include "platform/windows/win32.h"

namespace orvel::windows {

// The system's text for an error code, without its line break; a plain fallback when the
// system has none.
std::string SystemMessage(DWORD error);

// A file-system error: the kind that the code belongs to, the system's text and the path.
[[noreturn]] void ThrowFileError(DWORD error, const std::string& path);

// A failure of the given kind with the system's text for the code.
template <typename Kind>
[[noreturn]] void ThrowError(DWORD error) {
  throw Kind(SystemMessage(error));
}

[[noreturn]] inline void ThrowPlatformError(DWORD error) {
  throw PlatformFailure(static_cast<std::int32_t>(error), SystemMessage(error));
}

}  // namespace orvel::windows
