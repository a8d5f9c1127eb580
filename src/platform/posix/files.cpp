// The file system of the stand-in: POSIX paths, with the Windows folder under the machine root.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <exception>
#include <memory>
#include <vector>

#include "platform/failure.h"
#include "platform/posix/errno_failure.h"
#include "platform/posix/file_descriptor.h"
#include "platform/posix/machine_root.h"
#include "platform/system_facilities.h"

namespace orvel::posix {
namespace {

struct DirectoryCloser {
  void operator()(DIR* directory) const { closedir(directory); }
};

// Both methods work on the open descriptor, so they stay with the file that was opened even if its
// path is later renamed or replaced. The path is kept only for failure messages.
class OpenFile final : public ReadableFile {
 public:
  OpenFile(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}
  std::uint64_t Length() override {
    struct stat info {};
    if (fstat(fd_.get(), &info) != 0) ThrowErrno(errno, path_);
    return static_cast<std::uint64_t>(info.st_size);
  }
  std::size_t Read(std::span<std::uint8_t> buffer) override {
    while (true) {
      const ssize_t got = read(fd_.get(), buffer.data(), buffer.size());
      if (got >= 0) return static_cast<std::size_t>(got);
      // A signal can interrupt the read before any byte arrives; that is no failure, and the read
      // is tried again.
      if (errno != EINTR) ThrowErrno(errno, path_);
    }
  }

 private:
  Descriptor fd_;
  std::string path_;
};

// Deletes the entry `name` inside the open folder `parent`, never following a link. The first
// failure met is kept in `first_failure` and the walk goes on.
void DeleteEntry(int parent, const std::string& name, const std::string& path,
                 std::exception_ptr& first_failure) {
  // ThrowErrno is thrown and caught at once to get the failure as an exception_ptr. Once one is
  // stored, later ones are dropped.
  auto remember = [&](int error) {
    if (first_failure) return;
    try {
      ThrowErrno(error, path);
    } catch (...) {
      first_failure = std::current_exception();
    }
  };
  struct stat info {};
  // The entry itself is examined, so a link to a folder does not count as a folder and is unlinked
  // below, leaving its target alone.
  if (fstatat(parent, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) return remember(errno);
  if (S_ISDIR(info.st_mode)) {
    // The entry may have been replaced by a link since fstatat looked at it; O_NOFOLLOW makes the
    // open fail then. Names are resolved against open folders, so a rename higher up does not
    // redirect the walk.
    const int fd = openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return remember(errno);
    {
      const std::unique_ptr<DIR, DirectoryCloser> folder(fdopendir(fd));
      if (!folder) {
        const int error = errno;
        // fdopendir takes over the descriptor only on success, so it is closed by hand here. errno
        // is saved first because close may change it.
        close(fd);
        return remember(error);
      }
      // All names are read before the first deletion, because changing a folder during readdir
      // leaves it unspecified which entries still appear.
      std::vector<std::string> names;
      while (const dirent* entry = readdir(folder.get())) {
        const std::string child = entry->d_name;
        if (child != "." && child != "..") names.push_back(child);
      }
      for (const auto& child : names)
        DeleteEntry(dirfd(folder.get()), child, path + "/" + child, first_failure);
    }  // the folder is closed before it is removed
    // A child that could not be deleted makes this removal fail too, but its own earlier failure
    // is the one kept.
    if (unlinkat(parent, name.c_str(), AT_REMOVEDIR) != 0) remember(errno);
  } else if (unlinkat(parent, name.c_str(), 0) != 0) {
    remember(errno);
  }
}

bool HoldsNul(std::string_view path) { return path.find('\0') != std::string_view::npos; }

// The path for a system call, which would end it at a NUL and so name another entry.
const char* SystemPath(const std::string& path) {
  if (HoldsNul(path)) throw ArgumentFailure("path", "The path holds a NUL character.");
  return path.c_str();
}

class PosixFileSystem final : public FileSystem {
 public:
  std::string TemporaryFolder() override {
    const char* folder = std::getenv("TMPDIR");
    // An empty TMPDIR counts as unset; FullPath would refuse it.
    return FullPath(folder != nullptr && *folder != '\0' ? folder : "/tmp");
  }

  std::string WindowsFolder() override { return JoinPath(FullPath(MachineRoot()), "Windows"); }

  std::string OwnExecutablePath() override {
    std::vector<char> buffer(PATH_MAX + 1);
    // readlink writes no terminating NUL, so the string is built from the returned length.
    const ssize_t length = readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
    return length > 0 ? std::string(buffer.data(), static_cast<std::size_t>(length)) : "";
  }

  std::string FullPath(std::string_view path) override {
    if (path.empty() || HoldsNul(path)) {
      throw ArgumentFailure("path", "The path is empty or holds a NUL character.");
    }
    std::string joined;
    if (path.front() != '/') {
      std::vector<char> current(PATH_MAX + 1);
      if (getcwd(current.data(), current.size()) == nullptr) ThrowErrno(errno, ".");
      joined = std::string(current.data()) + "/";
    }
    joined += path;
    std::vector<std::string_view> segments;
    std::string_view rest = joined;
    while (!rest.empty()) {
      const std::size_t slash = rest.find('/');
      const std::string_view segment = rest.substr(0, slash);
      rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
      if (segment.empty() || segment == ".") continue;
      if (segment == "..") {
        if (!segments.empty()) segments.pop_back();
        continue;
      }
      segments.push_back(segment);
    }
    std::string full;
    for (const auto segment : segments) (full += "/") += segment;
    return full.empty() ? "/" : full;
  }

  bool IsFullyQualified(std::string_view path) override {
    return !path.empty() && path.front() == '/';
  }

  std::string JoinPath(std::string_view folder, std::string_view name) override {
    std::string joined(folder);
    if (joined.empty() || joined.back() != '/') joined.push_back('/');
    return joined += name;
  }

  std::string Extension(std::string_view path) override {
    const std::size_t slash = path.rfind('/');
    const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    const std::size_t dot = name.rfind('.');
    // setup.tar.gz gives .gz, while a name ending in a period gives nothing.
    if (dot == std::string_view::npos || dot + 1 == name.size()) return "";
    return std::string(name.substr(dot));
  }

  void CreateDirectories(const std::string& path) override {
    const std::string full = FullPath(path);
    // Each round makes one longer prefix: for /a/b first /a, then, when no further slash is found,
    // the whole path, which ends the loop.
    for (std::size_t end = 1; end != std::string::npos;) {
      end = full.find('/', end + 1);
      const std::string prefix = full.substr(0, end);
      if (mkdir(prefix.c_str(), 0700) == 0) continue;
      const int error = errno;
      struct stat info {};
      // stat follows links, so a link to a folder passes. Trying mkdir first and looking
      // afterwards also copes with another process creating the folder meanwhile.
      if (error == EEXIST && stat(prefix.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) continue;
      ThrowErrno(error == EEXIST ? EEXIST : error, prefix);
    }
  }

  bool FileExists(const std::string& path) override {
    struct stat info {};
    return !HoldsNul(path) && stat(path.c_str(), &info) == 0 && !S_ISDIR(info.st_mode);
  }

  FileAttributes ReadAttributes(const std::string& path) override {
    struct stat info {};
    if (lstat(SystemPath(path), &info) != 0) ThrowPathErrno(errno, path);
    return FileAttributes{S_ISDIR(info.st_mode), S_ISLNK(info.st_mode)};
  }

  void WriteWholeFile(const std::string& path, std::span<const std::uint8_t> bytes) override {
    Descriptor fd(open(SystemPath(path), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
    if (fd.get() < 0) ThrowPathErrno(errno, path);
    while (!bytes.empty()) {
      const ssize_t written = write(fd.get(), bytes.data(), bytes.size());
      if (written < 0 && errno == EINTR) continue;
      if (written < 0) ThrowErrno(errno, path);
      bytes = bytes.subspan(static_cast<std::size_t>(written));
    }
  }

  void DeleteRecursively(const std::string& path) override {
    const std::string full = FullPath(path);
    const std::size_t slash = full.rfind('/');
    const std::string parent_path = slash == 0 ? "/" : full.substr(0, slash);
    Descriptor parent(open(parent_path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (parent.get() < 0) ThrowPathErrno(errno, full);
    std::exception_ptr first_failure;
    DeleteEntry(parent.get(), full.substr(slash + 1), full, first_failure);
    if (first_failure) std::rethrow_exception(first_failure);
  }

  std::unique_ptr<ReadableFile> OpenForReading(const std::string& path) override {
    // Non-blocking, so that a named pipe at the path cannot hold the open forever.
    const int fd = open(SystemPath(path), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) ThrowPathErrno(errno, path);
    auto file = std::make_unique<OpenFile>(fd, path);
    struct stat info {};
    if (fstat(fd, &info) != 0) ThrowErrno(errno, path);
    // Windows refuses to open a folder as a file with access denied.
    if (S_ISDIR(info.st_mode)) ThrowErrno(EACCES, path);
    if (!S_ISREG(info.st_mode)) ThrowErrno(EINVAL, path);
    const int flags = fcntl(fd, F_GETFL);
    if (flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) ThrowErrno(errno, path);
    return file;
  }
};

}  // namespace
}  // namespace orvel::posix

namespace orvel::backend {

std::unique_ptr<FileSystem> CreateFileSystem() {
  return std::make_unique<posix::PosixFileSystem>();
}

}  // namespace orvel::backend
