// Turns an errno value into the failure kind that Windows would report for it.
#pragma once

#include <string>

namespace orvel::posix {

[[noreturn]] void ThrowErrno(int error, const std::string& path);

// Whether the folder that would hold the path is missing (or no folder). POSIX says ENOENT for
// a missing entry and for one whose folder is missing; Windows tells the two apart.
bool FolderOfPathIsMissing(const std::string& path);

// As ThrowErrno for an error met at the path, with ENOENT below a missing folder a
// DirectoryNotFoundFailure, as Windows reports it.
[[noreturn]] void ThrowPathErrno(int error, const std::string& path);

}  // namespace orvel::posix
