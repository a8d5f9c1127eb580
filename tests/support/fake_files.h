// A file system in memory: a map of files and a set of folders (a folder holding an entry exists
// with it), with hooks to make a call fail.
#pragma once

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/files.h"
#include "support/event_log.h"

namespace orvel::test_support {

class FakeFileSystem final : public FileSystem {
 public:
  explicit FakeFileSystem(EventLog& log) : log_(log) {}

  std::string temporary_folder = "/tmp";
  std::string windows_folder = "/machine/Windows";
  std::string own_executable = "/programs/orvel-installer";
  std::string current_folder = "/home/user";
  std::map<std::string, std::vector<std::uint8_t>> files;  // full path -> content
  std::set<std::string> folders;
  // Every file ever written, as last written; kept after a deletion.
  std::map<std::string, std::vector<std::uint8_t>> written;
  std::set<std::string> reparse_points;  // entries whose attributes carry the flag
  // Called before the operation of the same name; throw from it to make the call fail.
  std::function<void(const std::string&)> on_create_directories;
  std::function<void(const std::string&)> on_read_attributes;
  std::function<void(const std::string&)> on_write_whole_file;
  std::function<void(const std::string&)> on_delete_recursively;
  std::function<void(const std::string&)> on_open_for_reading;

  std::string TemporaryFolder() override { return temporary_folder; }
  std::string WindowsFolder() override { return windows_folder; }
  std::string OwnExecutablePath() override { return own_executable; }
  std::string FullPath(std::string_view path) override;
  bool IsFullyQualified(std::string_view path) override;
  std::string JoinPath(std::string_view folder, std::string_view name) override;
  std::string Extension(std::string_view path) override;
  void CreateDirectories(const std::string& path) override;
  bool FileExists(const std::string& path) override;
  FileAttributes ReadAttributes(const std::string& path) override;
  void WriteWholeFile(const std::string& path, std::span<const std::uint8_t> bytes) override;
  void DeleteRecursively(const std::string& path) override;
  std::unique_ptr<ReadableFile> OpenForReading(const std::string& path) override;

 private:
  // A folder of the path, unless a file of that name is in the way.
  void CreateFolder(const std::string& path);
  bool FolderExists(const std::string& path) const;
  // A missing file, or a missing folder above it.
  [[noreturn]] void ThrowMissing(const std::string& path) const;

  EventLog& log_;
};

}  // namespace orvel::test_support
