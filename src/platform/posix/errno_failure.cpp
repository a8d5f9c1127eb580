/*
 * Throws the failure kind that fits an errno value, with the path and the system's text as
 * message; a value without a case of its own becomes a plain InputOutputFailure, so the function
 * never returns.
 */
#include "platform/posix/errno_failure.h"

#include <cerrno>
#include <cstring>

#include "platform/failure.h"

namespace orvel::posix {

void ThrowErrno(int error, const std::string& path) {
  const std::string message = path + ": " + std::strerror(error);
  switch (error) {
    case ENOENT:
      throw FileNotFoundFailure(message);
    case ENOTDIR:
      throw DirectoryNotFoundFailure(message);
    case EACCES:
    case EPERM:
    case EROFS:
      throw AccessDeniedFailure(message);
    case ENAMETOOLONG:
      throw PathTooLongFailure(message);
    case ETXTBSY:
    case EBUSY:
      throw SharingViolationFailure(message);
    default:
      throw InputOutputFailure(message);
  }
}

}  // namespace orvel::posix
