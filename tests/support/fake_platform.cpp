#include "support/fake_platform.h"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <vector>

namespace orvel::test_support {
namespace {

// Owns a copy of the content, so writing or deleting the file later does not affect a reader that
// is already open.
class InMemoryFile final : public ReadableFile {
 public:
  explicit InMemoryFile(std::vector<std::uint8_t> content) : content_(std::move(content)) {}
  std::uint64_t Length() override { return content_.size(); }
  std::size_t Read(std::span<std::uint8_t> buffer) override {
    // position_ never passes the size, so the subtraction cannot wrap; at the end the count is 0.
    const std::size_t count = std::min(buffer.size(), content_.size() - position_);
    std::copy_n(content_.begin() + static_cast<std::ptrdiff_t>(position_), count, buffer.begin());
    position_ += count;
    return count;
  }

 private:
  std::vector<std::uint8_t> content_;
  std::size_t position_ = 0;
};

void Call(const std::function<void(const std::string&)>& hook, const std::string& path) {
  if (hook) hook(path);
}

// The check for the slash keeps siblings apart: "/tmp/a" contains "/tmp/a/b" but not "/tmp/ab",
// and not itself. The folder must come without a trailing slash.
bool IsInside(const std::string& path, const std::string& folder) {
  return path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 &&
         path[folder.size()] == '/';
}

// A NUL would end the path early for the system, so every path that holds one is refused.
void RefuseNul(std::string_view path) {
  if (path.find('\0') != std::string_view::npos) {
    throw ArgumentFailure("path", "The path holds a NUL character.");
  }
}

// The path with "." and empty names dropped and each ".." taking the name before it away.
std::string Normalised(std::string_view full) {
  std::vector<std::string_view> names;
  for (std::size_t start = 1; start <= full.size();) {
    const std::size_t end = std::min(full.find('/', start), full.size());
    const std::string_view name = full.substr(start, end - start);
    if (name == "..") {
      if (!names.empty()) names.pop_back();
    } else if (!name.empty() && name != ".") {
      names.push_back(name);
    }
    start = end + 1;
  }
  std::string normal;
  for (const std::string_view name : names) (normal += '/') += name;
  return normal.empty() ? "/" : normal;
}

const std::string& Key(const std::string& entry) { return entry; }
template <typename Value>
const std::string& Key(const std::pair<const std::string, Value>& entry) {
  return entry.first;
}

std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? "" : path.substr(0, slash);
}

}  // namespace

FakePlatform::FakePlatform() : system_(CreateSystemPlatform()) {}

std::string FakeFileSystem::FullPath(std::string_view path) {
  if (path.empty()) throw ArgumentFailure("path", "The path is empty.");
  RefuseNul(path);
  return Normalised(path.front() == '/' ? std::string(path) : JoinPath(current_folder, path));
}

bool FakeFileSystem::IsFullyQualified(std::string_view path) {
  return !path.empty() && path.front() == '/';
}

std::string FakeFileSystem::JoinPath(std::string_view folder, std::string_view name) {
  std::string joined(folder);
  if (joined.empty() || joined.back() != '/') joined.push_back('/');
  return joined += name;
}

std::string FakeFileSystem::Extension(std::string_view path) {
  // Without a slash rfind gives npos, and npos + 1 wraps to 0, which keeps the whole text. Cutting
  // the folder off first stops "/a.b/c" from yielding ".b/c"; "x.tar.gz" gives ".gz" and "x."
  // gives nothing.
  const std::string_view name = path.substr(path.rfind('/') + 1);
  const std::size_t dot = name.rfind('.');
  return dot == std::string_view::npos || dot + 1 == name.size() ? ""
                                                                 : std::string(name.substr(dot));
}

void FakeFileSystem::CreateDirectories(const std::string& path) {
  RefuseNul(path);
  log_.Add("folder created: " + path);
  Call(on_create_directories, path);
  for (std::size_t end = path.find('/', 1); end != std::string::npos;
       end = path.find('/', end + 1)) {
    CreateFolder(path.substr(0, end));
  }
  CreateFolder(path);
}

void FakeFileSystem::CreateFolder(const std::string& path) {
  if (files.count(path) > 0) {
    throw InputOutputFailure("Cannot create '" + path + "' because a file with that name exists.");
  }
  folders.insert(path);
}

bool FakeFileSystem::FolderExists(const std::string& path) const {
  const auto holds = [&](const auto& entries) {
    return std::any_of(entries.begin(), entries.end(),
                       [&](const auto& entry) { return IsInside(Key(entry), path); });
  };
  return path.empty() || folders.count(path) > 0 || holds(files) || holds(folders) ||
         holds(reparse_points);
}

void FakeFileSystem::ThrowMissing(const std::string& path) const {
  if (!FolderExists(FolderOf(path))) {
    throw DirectoryNotFoundFailure("Could not find a part of the path '" + path + "'.");
  }
  throw FileNotFoundFailure("Could not find '" + path + "'.");
}

bool FakeFileSystem::FileExists(const std::string& path) { return files.count(path) > 0; }

FileAttributes FakeFileSystem::ReadAttributes(const std::string& path) {
  RefuseNul(path);
  Call(on_read_attributes, path);
  const bool is_folder = folders.count(path) > 0;
  if (!is_folder && files.count(path) == 0 && reparse_points.count(path) == 0) ThrowMissing(path);
  return FileAttributes{is_folder, reparse_points.count(path) > 0};
}

void FakeFileSystem::WriteWholeFile(const std::string& path, std::span<const std::uint8_t> bytes) {
  RefuseNul(path);
  log_.Add("file written: " + path);
  Call(on_write_whole_file, path);
  files[path].assign(bytes.begin(), bytes.end());
  written[path] = files[path];
}

void FakeFileSystem::DeleteRecursively(const std::string& path) {
  RefuseNul(path);
  log_.Add("folder deleted: " + path);
  Call(on_delete_recursively, path);
  if (files.count(path) == 0 && !FolderExists(path)) ThrowMissing(path);
  files.erase(path);
  std::erase_if(files, [&](const auto& entry) { return IsInside(entry.first, path); });
  std::erase_if(folders, [&](const auto& entry) { return entry == path || IsInside(entry, path); });
}

std::unique_ptr<ReadableFile> FakeFileSystem::OpenForReading(const std::string& path) {
  RefuseNul(path);
  log_.Add("file opened: " + path);
  Call(on_open_for_reading, path);
  if (folders.count(path) > 0) {
    throw AccessDeniedFailure("Access to the path '" + path + "' is denied.");
  }
  const auto found = files.find(path);
  if (found == files.end()) ThrowMissing(path);
  return std::make_unique<InMemoryFile>(found->second);
}

}  // namespace orvel::test_support
