// What only the Win32 file system does: its path rules and forms, known folders, short names and
// sharing. The contract suite holds the rest.
#include <gtest/gtest.h>

#include "platform/failure.h"
#include "platform/platform.h"
#include "platform/windows/wide_text.h"
#include "platform/windows/win32.h"
#include "windows_test_support.h"

// The known folders' identifiers, defined here rather than taken from a library.
// clang-format off
#include <initguid.h>
#include <knownfolders.h>
#include <shlobj.h>
// clang-format on

namespace orvel {
namespace {

using test_support::ScratchFolder;
using test_support::WriteTextFile;

// GoogleTest builds a new fixture for each test, so no two tests share a scratch folder. The
// platform is declared before the reference because members initialise in declaration order and
// files_ is taken from it.
class WindowsFilesTest : public ::testing::Test {
 protected:
  std::unique_ptr<Platform> platform_ = CreateSystemPlatform();
  FileSystem& files_ = platform_->files();
  ScratchFolder scratch_;
};

struct FullyQualifiedCase {
  const char* path;
  bool fully_qualified;
};

class WindowsFullyQualifiedTest : public ::testing::TestWithParam<FullyQualifiedCase> {};

TEST_P(WindowsFullyQualifiedTest, FollowsTheWin32Rule) {
  const auto platform = CreateSystemPlatform();
  EXPECT_EQ(platform->files().IsFullyQualified(GetParam().path), GetParam().fully_qualified)
      << GetParam().path;
}

// Two leading separators, or a backslash and a question mark, are enough to count as fully
// qualified, even with nothing after them. A drive needs a letter, a colon and a separator:
// "C:x.cer" still depends on the current folder of drive C, "\x.cer" on the current drive, and
// "1:" names no drive.
INSTANTIATE_TEST_SUITE_P(
    Paths, WindowsFullyQualifiedTest,
    ::testing::Values(FullyQualifiedCase{"C:\\x.cer", true}, FullyQualifiedCase{"c:/x.cer", true},
                      FullyQualifiedCase{"\\\\server\\share\\x.cer", true},
                      FullyQualifiedCase{"\\\\?\\C:\\x.cer", true}, FullyQualifiedCase{"\\?", true},
                      FullyQualifiedCase{"//", true}, FullyQualifiedCase{"C:x.cer", false},
                      FullyQualifiedCase{"C:", false}, FullyQualifiedCase{"1:\\x.cer", false},
                      FullyQualifiedCase{"\\x.cer", false}, FullyQualifiedCase{"x.cer", false},
                      FullyQualifiedCase{"", false}));

TEST_F(WindowsFilesTest, FullPathTakesBothSeparatorsAndKeepsExtendedForms) {
  // The current folder belongs to the whole process, so it is saved here and put back right after
  // the one relative path is resolved. Windows also refuses to delete a folder that is some
  // process's current one, so the scratch folder could not be removed otherwise.
  const std::wstring before = [] {
    wchar_t current[MAX_PATH];
    GetCurrentDirectoryW(MAX_PATH, current);
    return std::wstring(current);
  }();
  SetCurrentDirectoryW(windows::ToWide(scratch_.path()).c_str());
  EXPECT_EQ(files_.FullPath("a/b"), scratch_ / "a\\b");
  SetCurrentDirectoryW(before.c_str());
  EXPECT_EQ(files_.FullPath("C:\\x\\..\\y"), "C:\\y");
  // The extended prefixes switch normalisation off: the ".." that collapsed to "C:\y" in the plain
  // path has to survive here letter for letter.
  EXPECT_EQ(files_.FullPath("\\\\?\\C:\\x\\..\\y"), "\\\\?\\C:\\x\\..\\y");
  EXPECT_EQ(files_.FullPath("\\??\\C:\\x"), "\\??\\C:\\x");
}

TEST_F(WindowsFilesTest, JoinAndExtensionTakeBothSeparators) {
  // The trailing slash already counts as a separator, so no backslash is put between the parts.
  EXPECT_EQ(files_.JoinPath("C:/Temp/", "a"), "C:/Temp/a");
  // The last dot lies before the last separator and so belongs to the folder "a.cer"; the file "x"
  // has no extension.
  EXPECT_EQ(files_.Extension("C:/a.cer/x"), "");
  EXPECT_EQ(files_.Extension("C:\\a/x.cer"), ".cer");
}

TEST_F(WindowsFilesTest, WellKnownFolders) {
  const std::string temporary = files_.TemporaryFolder();
  EXPECT_TRUE(files_.IsFullyQualified(temporary)) << temporary;
  EXPECT_EQ(temporary.back(), '\\');
  EXPECT_EQ(temporary.find('~'), std::string::npos) << "short names are expanded: " << temporary;
  // The shell allocates this string and the caller frees it with CoTaskMemFree, so the text is
  // copied out before the release.
  wchar_t* known = nullptr;
  ASSERT_EQ(SHGetKnownFolderPath(FOLDERID_Windows, 0, nullptr, &known), S_OK);
  const std::string known_windows = windows::ToUtf8(known);
  CoTaskMemFree(known);
  EXPECT_EQ(files_.WindowsFolder(), known_windows);
  const std::string self = files_.OwnExecutablePath();
  EXPECT_TRUE(files_.FileExists(self)) << self;
  EXPECT_EQ(files_.Extension(self), ".exe");
}

TEST_F(WindowsFilesTest, TheTemporaryFolderComesInItsLongForm) {
  const std::string long_folder = scratch_ / "A Folder With A Long Name";
  files_.CreateDirectories(long_folder);
  wchar_t short_name[MAX_PATH];
  ASSERT_GT(GetShortPathNameW(windows::ToWide(long_folder).c_str(), short_name, MAX_PATH), 0u);
  // On a volume that keeps no short names the call hands back the long path, and the expansion
  // below would pass without being exercised. Stopping here also leaves TMP untouched.
  ASSERT_EQ(std::wstring(short_name).find(L"A Folder With"), std::wstring::npos)
      << "no short name to expand";
  wchar_t saved[MAX_PATH] = {};
  // A length of 0 means that TMP was not set; the restore below then passes null, which removes
  // the variable instead of leaving it empty.
  const DWORD saved_length = GetEnvironmentVariableW(L"TMP", saved, MAX_PATH);
  // Windows takes the user's temporary folder from TMP first.
  SetEnvironmentVariableW(L"TMP", (std::wstring(short_name) + L"\\.\\").c_str());
  const std::string temporary = files_.TemporaryFolder();
  // A folder that does not exist yet keeps the form it was given in, below the folders that do.
  SetEnvironmentVariableW(L"TMP", windows::ToWide(scratch_ / "missing\\..\\later").c_str());
  const std::string missing = files_.TemporaryFolder();
  SetEnvironmentVariableW(L"TMP", (std::wstring(short_name) + L"\\later\\").c_str());
  // Only the part that exists can be expanded: the short folder becomes its long name, while
  // "later" is kept as given.
  const std::string missing_below_short = files_.TemporaryFolder();
  SetEnvironmentVariableW(L"TMP", saved_length > 0 ? saved : nullptr);
  EXPECT_EQ(temporary, long_folder + "\\");
  EXPECT_EQ(missing, scratch_ / "later\\");
  EXPECT_EQ(missing_below_short, long_folder + "\\later\\");
}

TEST_F(WindowsFilesTest, ReadingSharesWithReadersOnly) {
  const std::string path = scratch_ / "shared.cer";
  WriteTextFile(path, "x");
  // This object has to stay alive through both opens below, since its sharing mode is what they
  // are tested against.
  const auto file = files_.OpenForReading(path);
  const std::wstring wide = windows::ToWide(path);
  const HANDLE reader =
      CreateFileW(wide.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  EXPECT_NE(reader, INVALID_HANDLE_VALUE);
  // The reader shares reading only and would itself turn the writer away, so it is closed before
  // the next open.
  CloseHandle(reader);
  // The writer offers to share both reading and writing, which leaves the mode of the file opened
  // for reading as the reason for a refusal.
  const HANDLE writer = CreateFileW(wide.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                    nullptr, OPEN_EXISTING, 0, nullptr);
  EXPECT_EQ(writer, INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
  if (writer != INVALID_HANDLE_VALUE) CloseHandle(writer);
}

}  // namespace
}  // namespace orvel
