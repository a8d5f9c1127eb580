#include "platform/posix/process_failure.h"

#include <cerrno>
#include <cstring>

#include "platform/posix/errno_failure.h"

namespace orvel::posix {

std::int32_t WindowsErrorCode(int error) {
  switch (error) {
    case ENOENT:
      return 2;  // ERROR_FILE_NOT_FOUND
    case ENOTDIR:
      return 3;  // ERROR_PATH_NOT_FOUND
    case EACCES:
    case EPERM:
      return 5;  // ERROR_ACCESS_DENIED
    case ENOMEM:
      return 8;  // ERROR_NOT_ENOUGH_MEMORY
    case ETXTBSY:
      return 32;  // ERROR_SHARING_VIOLATION
    case ENOEXEC:
      return 193;  // ERROR_BAD_EXE_FORMAT
    case E2BIG:
    case ENAMETOOLONG:
      return 206;  // ERROR_FILENAME_EXCED_RANGE
    // Anything unlisted, such as EMFILE from a pipe, ends here as a general failure.
    default:
      return 31;  // ERROR_GEN_FAILURE
  }
}

PlatformFailure ProcessFailure(int error, const std::string& subject) {
  // ENOENT for /bin/x gives code 2 and a text that begins with /bin/x.
  return PlatformFailure(WindowsErrorCode(error), subject + ": " + std::strerror(error));
}

PlatformFailure StartFailure(int error, const std::string& executable) {
  const std::int32_t code =
      error == ENOENT && FolderOfPathIsMissing(executable) ? 3 : WindowsErrorCode(error);
  return PlatformFailure(code, executable + ": " + std::strerror(error));
}

}  // namespace orvel::posix
