// Turns an errno value into the failure kind that Windows would report for it.
#pragma once

#include <string>

namespace orvel::posix {

[[noreturn]] void ThrowErrno(int error, const std::string& path);

}  // namespace orvel::posix
