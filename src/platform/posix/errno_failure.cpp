#include "platform/posix/errno_failure.h"

#include <sys/stat.h>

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

bool FolderOfPathIsMissing(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? "."
                             : slash == 0               ? "/"
                                                        : path.substr(0, slash);
  struct stat info {};
  return stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode);
}

void ThrowPathErrno(int error, const std::string& path) {
  if (error == ENOENT && FolderOfPathIsMissing(path)) {
    throw DirectoryNotFoundFailure(path + ": " + std::strerror(error));
  }
  ThrowErrno(error, path);
}

}  // namespace orvel::posix
