// The Windows file system: the user's folders, Win32 path forms and whole-file operations.
#include <algorithm>
#include <exception>
#include <optional>
#include <vector>

#include "platform/failure.h"
#include "platform/system_facilities.h"
#include "platform/windows/owned.h"
#include "platform/windows/system_function.h"
#include "platform/windows/wide_text.h"
#include "platform/windows/windows_failure.h"

namespace orvel::windows {
namespace {

bool IsSeparator(wchar_t c) { return c == L'\\' || c == L'/'; }
bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// Calls a Win32 function that fills a buffer and returns the length it wrote, or the length it
// needs when the buffer is too small, or 0 on failure (the code is in GetLastError).
template <typename Call>
std::wstring FillBuffer(Call call, const std::string& what) {
  // On success the length leaves out the NUL and is below the buffer size; a buffer too small
  // gives the size needed. With 261 places, a path of 300 characters returns 301, the buffer grows
  // to 302 and the next call returns 300. The loop repeats because the value may grow between
  // calls.
  std::vector<wchar_t> buffer(MAX_PATH + 1);
  while (true) {
    const DWORD length = call(buffer.data(), static_cast<DWORD>(buffer.size()));
    if (length == 0) ThrowFileError(GetLastError(), what);
    if (length < buffer.size()) return std::wstring(buffer.data(), length);
    buffer.resize(length + 1);
  }
}

std::wstring FullWidePath(const std::wstring& path, const std::string& original) {
  // The system resolves the path as text, against the current folder and with "." and ".."
  // removed; the path need not exist. The original text serves failure messages.
  return FillBuffer(
      [&](wchar_t* buffer, DWORD size) {
        return GetFullPathNameW(path.c_str(), size, buffer, nullptr);
      },
      original);
}

// The length of the part of a full path that names a drive or share, separator included.
std::size_t RootLength(const std::wstring& path) {
  // Examples: "C:\a" gives 3, "\\?\C:\a" gives 7, "\\server\share\x" gives 15 and
  // "\\?\UNC\server\share\x" gives 21. A path without a drive or share gives 0.
  std::size_t start = 0;
  if (path.rfind(L"\\\\?\\", 0) == 0) {
    start = 4;
    if (path.compare(start, 4, L"UNC\\") == 0) {
      start += 4;
    } else if (path.size() >= start + 3 && path[start + 1] == L':') {
      return start + 3;
    }
  } else if (path.size() >= 3 && path[1] == L':' && IsSeparator(path[2])) {
    return 3;
  } else if (path.size() >= 2 && IsSeparator(path[0]) && IsSeparator(path[1])) {
    start = 2;
  } else {
    return 0;
  }
  // \\server\share\ : skip two names.
  std::size_t end = start;
  // The end of the text also ends a name, so "\\server\share" without a last separator gives its
  // whole length, 14.
  for (int names = 0; names < 2 && end < path.size(); ++names) {
    while (end < path.size() && !IsSeparator(path[end])) ++end;
    if (end < path.size()) ++end;
  }
  return end;
}

// The long form of a full path, or none when a part of it does not exist.
std::optional<std::wstring> ExistingLongPath(const std::wstring& path) {
  std::vector<wchar_t> buffer(path.size() + MAX_PATH + 1);
  while (true) {
    const DWORD length =
        GetLongPathNameW(path.c_str(), buffer.data(), static_cast<DWORD>(buffer.size()));
    // Every failure counts as "none", not just a missing part; LongWidePath then tries a shorter
    // beginning of the path.
    if (length == 0) return std::nullopt;
    if (length < buffer.size()) return std::wstring(buffer.data(), length);
    buffer.resize(length + 1);
  }
}

// A full path with the short names of its existing folders expanded; the names below the last
// existing folder stay as written.
std::wstring LongWidePath(const std::wstring& full) {
  // Tries the whole path, then cuts one name at a time from the end. If just the first folder of
  // "C:\PROGRA~1\new\x.txt" exists, the third try expands "C:\PROGRA~1\" to "C:\Program Files\"
  // and "new\x.txt" is put back behind it.
  std::size_t end = full.size();
  while (true) {
    if (auto expanded = ExistingLongPath(full.substr(0, end))) return *expanded + full.substr(end);
    while (end > 0 && IsSeparator(full[end - 1])) --end;
    while (end > 0 && !IsSeparator(full[end - 1])) --end;
    // A root has no name to expand, so the search ends there with the path as given. This also
    // ends the loop for a path without a root, where both sides reach 0.
    if (end <= RootLength(full)) return full;
  }
}

class OpenFile final : public ReadableFile {
 public:
  OpenFile(UniqueHandle handle, std::string path)
      : handle_(std::move(handle)), path_(std::move(path)) {}

  std::uint64_t Length() override {
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(handle_.get(), &size)) ThrowFileError(GetLastError(), path_);
    return static_cast<std::uint64_t>(size.QuadPart);
  }

  std::size_t Read(std::span<std::uint8_t> buffer) override {
    // ReadFile takes a 32-bit count, so one call asks for at most 1 GiB. A caller must go on
    // reading until it gets 0, which marks the end of the file, or an empty buffer.
    const DWORD wanted = static_cast<DWORD>(std::min<std::size_t>(buffer.size(), 1U << 30));
    DWORD got = 0;
    if (!ReadFile(handle_.get(), buffer.data(), wanted, &got, nullptr)) {
      ThrowFileError(GetLastError(), path_);
    }
    return got;
  }

 private:
  UniqueHandle handle_;
  std::string path_;
};

// Keeps the first failure of a walk that goes on after failures.
class FirstFailure {
 public:
  void Remember(DWORD error, const std::string& path) {
    // Later failures are often results of the first: a file that cannot be deleted also keeps its
    // folder from being removed. Keeping the first one reports the cause.
    if (failure_) return;
    // Throwing and catching at once stores whichever failure type ThrowFileError picks for the
    // code.
    try {
      ThrowFileError(error, path);
    } catch (...) {
      failure_ = std::current_exception();
    }
  }
  void RaiseIfAny() const {
    if (failure_) std::rethrow_exception(failure_);
  }

 private:
  std::exception_ptr failure_;
};

inline void CloseSearch(HANDLE search) { FindClose(search); }
using OwnedSearch = Owned<HANDLE, CloseSearch>;

// A path met in a walk, for a failure's message. A name that is no valid UTF-16 is written with
// replacement characters instead of ending the walk.
std::string PathForMessage(const std::wstring& path) {
  try {
    return ToUtf8(path);
  } catch (const ArgumentFailure&) {
    // The first call measures and the second writes. The length is passed explicitly, so no NUL is
    // counted or written.
    const int length = WideCharToMultiByte(CP_UTF8, 0, path.data(), static_cast<int>(path.size()),
                                           nullptr, 0, nullptr, nullptr);
    std::string text(static_cast<std::size_t>(std::max(length, 0)), '\0');
    WideCharToMultiByte(CP_UTF8, 0, path.data(), static_cast<int>(path.size()), text.data(), length,
                        nullptr, nullptr);
    return text;
  }
}

// Deletes one entry whose attributes are known. A reparse point is removed as the link itself.
void DeleteEntry(const std::wstring& path, DWORD attributes, FirstFailure& failures) {
  const bool is_directory = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  // A folder must be empty before it can be removed, so its contents go first. A link to a folder
  // is not entered, which leaves the files at its target alone.
  if (is_directory && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) {
    WIN32_FIND_DATAW entry{};
    const std::wstring pattern = path + L"\\*";
    const HANDLE found = FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &entry,
                                          FindExSearchNameMatch, nullptr, 0);
    // A failed search gives INVALID_HANDLE_VALUE, not null; it is turned into null so that the
    // owner counts as empty and does not close it.
    const OwnedSearch search(found == INVALID_HANDLE_VALUE ? nullptr : found);
    if (!search) {
      const DWORD error = GetLastError();  // read before the message's conversion can change it
      failures.Remember(error, PathForMessage(path));
    } else {
      do {
        const std::wstring name = entry.cFileName;
        // These two entries name the folder itself and its parent; following them would lead the
        // walk back into itself or out of the tree.
        if (name == L"." || name == L"..") continue;
        // The search already supplies the attributes, so no second query is needed. One search
        // stays open for each level of folders.
        DeleteEntry(path + L"\\" + name, entry.dwFileAttributes, failures);
      } while (FindNextFileW(search.get(), &entry));
    }
  }
  // Runs even when something inside could not be deleted. The search was closed at the end of its
  // block, since an open one can keep the folder from going away. A link to a folder also needs
  // RemoveDirectoryW.
  const BOOL removed = is_directory ? RemoveDirectoryW(path.c_str()) : DeleteFileW(path.c_str());
  if (!removed) {
    const DWORD error = GetLastError();
    failures.Remember(error, PathForMessage(path));
  }
}

class Win32FileSystem final : public FileSystem {
 public:
  std::string TemporaryFolder() override {
    using GetTempPath2Function = DWORD(WINAPI*)(DWORD, LPWSTR);
    // Some Windows versions lack this function, so it is looked up at run time: a direct import
    // would keep the program from loading there. Without it, GetTempPathW answers.
    const auto get_temp_path_2 =
        FindSystemFunction<GetTempPath2Function>(L"kernel32.dll", "GetTempPath2W");
    const std::wstring reported = FillBuffer(
        [&](wchar_t* buffer, DWORD size) {
          return get_temp_path_2 != nullptr ? get_temp_path_2(size, buffer)
                                            : GetTempPathW(size, buffer);
        },
        "temporary folder");
    // The reported folder may contain short names such as "LONGNA~1". It is made a full path
    // first, because LongWidePath finds the root by the forms of full paths.
    return ToUtf8(LongWidePath(FullWidePath(reported, ToUtf8(reported))));
  }

  // The system's shared Windows folder: GetWindowsDirectoryW gives a private one per user under
  // Terminal Services to a program not marked as aware of them.
  std::string WindowsFolder() override {
    return ToUtf8(FillBuffer(
        [](wchar_t* buffer, DWORD size) { return GetSystemWindowsDirectoryW(buffer, size); },
        "Windows folder"));
  }

  std::string OwnExecutablePath() override {
    std::vector<wchar_t> buffer(MAX_PATH + 1);
    while (true) {
      // A path that does not fit is cut and reported through the last error. Clearing the code
      // first keeps an older value from being taken for a cut path.
      SetLastError(ERROR_SUCCESS);
      const DWORD length =
          GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
      // Unlike the folder queries above, a failure here gives an empty text, which callers must
      // test for.
      if (length == 0) return "";
      if (length < buffer.size() && GetLastError() != ERROR_INSUFFICIENT_BUFFER) {
        return ToUtf8(std::wstring(buffer.data(), length));
      }
      // Windows paths stay below 32768 characters, so a larger buffer would not help. From 261 the
      // size doubles up to 33408, where the last try is made.
      if (buffer.size() >= 32768) return "";
      buffer.resize(buffer.size() * 2);
    }
  }

  std::string FullPath(std::string_view path) override {
    const std::wstring wide = ToWidePath(path);
    if (wide.empty()) throw ArgumentFailure("path", "The path is empty.");
    // The extended forms \\?\ and \??\ are taken unchanged.
    if (wide.size() >= 4 && wide[0] == L'\\' && (wide[1] == L'\\' || wide[1] == L'?') &&
        wide[2] == L'?' && wide[3] == L'\\') {
      return std::string(path);
    }
    // This call just tests whether the system accepts the path, so a malformed one is reported as
    // a bad argument and not as a file error from FillBuffer.
    const DWORD needed = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
    if (needed == 0) {
      throw ArgumentFailure("path", SystemMessage(GetLastError()));
    }
    return ToUtf8(FullWidePath(wide, std::string(path)));
  }

  bool IsFullyQualified(std::string_view path) override {
    if (path.size() < 2) return false;
    // Two leading separators, or one followed by "?", are enough. A single one, as in "\a", still
    // depends on the current drive.
    if (IsSeparator(path[0])) return IsSeparator(path[1]) || path[1] == '?';
    const bool letter = (path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z');
    // "C:\a" passes; "C:a" does not, since it depends on the current folder of drive C.
    return path.size() >= 3 && letter && path[1] == ':' && IsSeparator(path[2]);
  }

  std::string JoinPath(std::string_view folder, std::string_view name) override {
    std::string joined(folder);
    // No separator is added after an empty folder or one that already ends in a separator. The
    // name is appended as it stands, even when it is itself a full path.
    if (!joined.empty() && !IsSeparator(joined.back())) joined.push_back('\\');
    return joined += name;
  }

  std::string Extension(std::string_view path) override {
    const std::size_t separator = path.find_last_of("\\/");
    const std::string_view name =
        separator == std::string_view::npos ? path : path.substr(separator + 1);
    // Just the last name is searched, so a dot in a folder name does not count. "x.tar.gz" gives
    // ".gz", ".txt" gives ".txt", and "x." gives nothing.
    const std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos || dot + 1 == name.size()) return "";
    return std::string(name.substr(dot));
  }

  void CreateDirectories(const std::string& path) override {
    const std::wstring full = ToWide(FullPath(path));
    // Starts behind the root, which cannot be created, and goes down one level at a time: "C:\a\b"
    // gives "C:\a" and then "C:\a\b".
    std::size_t end = RootLength(full);
    while (end < full.size()) {
      while (end < full.size() && !IsSeparator(full[end])) ++end;
      const std::wstring level = full.substr(0, end);
      // Steps over the separator before the tests, because their "continue" would otherwise find
      // the same separator again without end.
      ++end;
      // Asking first matters for upper folders where the caller may not create anything: creating
      // them could fail with "access denied" although they exist.
      const DWORD existing = GetFileAttributesW(level.c_str());
      if (existing != INVALID_FILE_ATTRIBUTES && (existing & FILE_ATTRIBUTE_DIRECTORY)) continue;
      if (CreateDirectoryW(level.c_str(), nullptr)) continue;
      const DWORD error = GetLastError();
      // Another process may have created the folder since the first test, which is fine; a file
      // with that name is still a failure. The error is saved beforehand because this query can
      // replace it.
      const DWORD now = GetFileAttributesW(level.c_str());
      if (error == ERROR_ALREADY_EXISTS && now != INVALID_FILE_ATTRIBUTES &&
          (now & FILE_ATTRIBUTE_DIRECTORY)) {
        continue;
      }
      ThrowFileError(error, ToUtf8(level));
    }
  }

  bool FileExists(const std::string& path) override {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    try {
      // Whatever keeps the attributes from being read gives false, including denied access and a
      // path that cannot be converted. A folder gives false too.
      if (!GetFileAttributesExW(ToWidePath(path).c_str(), GetFileExInfoStandard, &data)) {
        return false;
      }
    } catch (const ArgumentFailure&) {
      return false;
    }
    return (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
  }

  FileAttributes ReadAttributes(const std::string& path) override {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    // In contrast to FileExists, a missing path raises a failure. For a link these are the
    // attributes of the link, not of its target.
    if (!GetFileAttributesExW(ToWidePath(path).c_str(), GetFileExInfoStandard, &data)) {
      ThrowFileError(GetLastError(), path);
    }
    return FileAttributes{(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0,
                          (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0};
  }

  void WriteWholeFile(const std::string& path, std::span<const std::uint8_t> bytes) override {
    // Share mode 0 keeps others from opening the file during the write. An existing file is
    // emptied as it is opened, and empty input leaves a file of length 0.
    const UniqueHandle file =
        OwnHandle(CreateFileW(ToWidePath(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) ThrowFileError(GetLastError(), path);
    while (!bytes.empty()) {
      const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1U << 30));
      DWORD written = 0;
      if (!WriteFile(file.get(), bytes.data(), chunk, &written, nullptr)) {
        ThrowFileError(GetLastError(), path);
      }
      // Advances by the bytes really written, not by those asked for, so a short write continues
      // where it stopped.
      bytes = bytes.subspan(written);
    }
  }

  void DeleteRecursively(const std::string& path) override {
    const std::wstring full = ToWide(FullPath(path));
    FirstFailure failures;
    const DWORD attributes = GetFileAttributesW(full.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
      // A path that does not exist is a failure here, not a finished deletion.
      failures.Remember(GetLastError(), path);
    } else {
      DeleteEntry(full, attributes, failures);
    }
    // Raised after the whole walk, so one entry that cannot be deleted does not keep the others
    // from being tried.
    failures.RaiseIfAny();
  }

  std::unique_ptr<ReadableFile> OpenForReading(const std::string& path) override {
    // Others may read the file meanwhile but not write or delete it. The two SECURITY flags matter
    // when the path leads to a named pipe: its server then cannot take on the caller's identity.
    UniqueHandle file = OwnHandle(CreateFileW(
        ToWidePath(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
        FILE_FLAG_SEQUENTIAL_SCAN | SECURITY_SQOS_PRESENT | SECURITY_ANONYMOUS, nullptr));
    if (!file) ThrowFileError(GetLastError(), path);
    return std::make_unique<OpenFile>(std::move(file), path);
  }
};

}  // namespace
}  // namespace orvel::windows

namespace orvel::backend {

std::unique_ptr<FileSystem> CreateFileSystem() {
  return std::make_unique<windows::Win32FileSystem>();
}

}  // namespace orvel::backend
