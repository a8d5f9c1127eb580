/*
 * Implements the in-memory file system of the tests and creates the real platform whose parsers
 * FakePlatform passes on. Files and folders are plain path strings in maps and sets, with '/' as
 * the separator and a leading '/' marking a full path. Operations that create, write, delete or
 * open log first, then call their hook, then act, so a hook that throws leaves the log entry but
 * no change.
 */
#include "support/fake_platform.h"

#include <algorithm>
#include <cstring>

namespace orvel::testing {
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

}  // namespace

FakePlatform::FakePlatform() : system_(CreateSystemPlatform()) {}

std::string FakeFileSystem::FullPath(std::string_view path) {
  if (path.empty()) throw ArgumentFailure("path", "The path is empty.");
  // Only joins the two: "." and ".." stay in the result as they are.
  return path.front() == '/' ? std::string(path) : JoinPath(current_folder, path);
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
  log_.Add("folder created: " + path);
  Call(on_create_directories, path);
  // Records this path alone; parent folders are not added.
  folders.insert(path);
}

bool FakeFileSystem::FileExists(const std::string& path) { return files.count(path) > 0; }

FileAttributes FakeFileSystem::ReadAttributes(const std::string& path) {
  Call(on_read_attributes, path);
  const bool is_folder = folders.count(path) > 0;
  // A path listed only in reparse_points counts as existing, and is reported as no folder.
  if (!is_folder && files.count(path) == 0 && reparse_points.count(path) == 0) {
    throw FileNotFoundFailure("Could not find '" + path + "'.");
  }
  return FileAttributes{is_folder, reparse_points.count(path) > 0};
}

void FakeFileSystem::WriteWholeFile(const std::string& path, std::span<const std::uint8_t> bytes) {
  log_.Add("file written: " + path);
  Call(on_write_whole_file, path);
  files[path].assign(bytes.begin(), bytes.end());
  written[path] = files[path];
}

void FakeFileSystem::DeleteRecursively(const std::string& path) {
  log_.Add("folder deleted: " + path);
  Call(on_delete_recursively, path);
  // Paths that are not there are no failure. The records in written and reparse_points stay.
  std::erase_if(files, [&](const auto& entry) { return IsInside(entry.first, path); });
  std::erase_if(folders, [&](const auto& entry) { return entry == path || IsInside(entry, path); });
}

std::unique_ptr<ReadableFile> FakeFileSystem::OpenForReading(const std::string& path) {
  log_.Add("file opened: " + path);
  Call(on_open_for_reading, path);
  const auto found = files.find(path);
  if (found == files.end()) throw FileNotFoundFailure("Could not find file '" + path + "'.");
  return std::make_unique<InMemoryFile>(found->second);
}

}  // namespace orvel::testing
