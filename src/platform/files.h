// The file system facilities: well-known folders, path forms and whole-file operations.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

namespace orvel {

// The attributes of one entry itself; a link is never followed.
struct FileAttributes {
  bool is_directory = false;
  bool is_reparse_point = false;
};

// A file opened for reading with readers-only sharing; closed when released.
class ReadableFile {
 public:
  virtual ~ReadableFile() = default;
  virtual std::uint64_t Length() = 0;
  // Reads up to buffer.size() bytes; 0 at the end of the file.
  virtual std::size_t Read(std::span<std::uint8_t> buffer) = 0;
};

// Failures carry the platform's own message: FileNotFoundFailure or DirectoryNotFoundFailure for
// a missing entry, AccessDeniedFailure for a refused access, InputOutputFailure for the rest.
class FileSystem {
 public:
  virtual ~FileSystem() = default;

  // The current user's temporary folder in full, long form.
  virtual std::string TemporaryFolder() = 0;
  // The Windows folder.
  virtual std::string WindowsFolder() = 0;
  // The running program's own executable as the system reports it; empty when there is none.
  virtual std::string OwnExecutablePath() = 0;

  // The full, normalised form of a path, resolved against the current folder. A path that the
  // normalisation refuses is an ArgumentFailure naming "path".
  virtual std::string FullPath(std::string_view path) = 0;
  virtual bool IsFullyQualified(std::string_view path) = 0;
  // The folder and the name joined with one separator.
  virtual std::string JoinPath(std::string_view folder, std::string_view name) = 0;
  // From the last period of the last path segment to the end; empty when there is none or the
  // segment ends in its period.
  virtual std::string Extension(std::string_view path) = 0;

  // Creates the folder and every missing folder above it; an existing folder (or a link to one)
  // is no failure, any other entry of that name is.
  virtual void CreateDirectories(const std::string& path) = 0;
  // True when the path names an existing file (not a folder); an error of the test is false.
  virtual bool FileExists(const std::string& path) = 0;
  virtual FileAttributes ReadAttributes(const std::string& path) = 0;
  // Creates or replaces the file and writes it whole.
  virtual void WriteWholeFile(const std::string& path, std::span<const std::uint8_t> bytes) = 0;
  // Deletes the folder with everything in it. Links are removed as links and never followed; an
  // entry that cannot be deleted does not stop the walk, and the first failure is raised at its
  // end.
  virtual void DeleteRecursively(const std::string& path) = 0;
  // Opens an existing file for reading, sharing it with readers only.
  virtual std::unique_ptr<ReadableFile> OpenForReading(const std::string& path) = 0;
};

}  // namespace orvel
