// Failures of the stand-in's process facilities, as platform failures with a Windows code.
#pragma once

#include <cstdint>
#include <string>

#include "platform/failure.h"

namespace orvel::posix {

// The Windows error code that matches an errno value of a process operation.
std::int32_t WindowsErrorCode(int error);

// "<subject>: <the system's text>", with the matching Windows error code.
PlatformFailure ProcessFailure(int error, const std::string& subject);

// A failed start of the executable; a program in a missing folder is ERROR_PATH_NOT_FOUND, as
// Windows reports it.
PlatformFailure StartFailure(int error, const std::string& executable);

}  // namespace orvel::posix
