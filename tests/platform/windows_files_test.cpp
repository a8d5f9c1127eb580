// The Win32 file system against real folders, files and links.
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

using testing::Exists;
using testing::MakeSymbolicLink;
using testing::ScratchFolder;
using testing::WriteTextFile;

// files_ refers into the object that platform_ owns, so platform_ has to stay declared before it.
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

// Each case creates its own platform, because a parameterised suite on a plain TestWithParam does
// not share the fixture above.
TEST_P(WindowsFullyQualifiedTest, FollowsTheWin32Rule) {
  const auto platform = CreateSystemPlatform();
  EXPECT_EQ(platform->files().IsFullyQualified(GetParam().path), GetParam().fully_qualified)
      << GetParam().path;
}

// A drive letter followed by a colon and a separator qualifies a path, as does a leading separator
// followed by another separator or a question mark. "C:x.cer" still depends on that drive's
// current folder and "\x.cer" on the current drive, and "1:" does not start with a letter.
INSTANTIATE_TEST_SUITE_P(
    Paths, WindowsFullyQualifiedTest,
    ::testing::Values(FullyQualifiedCase{"C:\\x.cer", true}, FullyQualifiedCase{"c:/x.cer", true},
                      FullyQualifiedCase{"\\\\server\\share\\x.cer", true},
                      FullyQualifiedCase{"\\\\?\\C:\\x.cer", true}, FullyQualifiedCase{"\\?", true},
                      FullyQualifiedCase{"//", true}, FullyQualifiedCase{"C:x.cer", false},
                      FullyQualifiedCase{"C:", false}, FullyQualifiedCase{"1:\\x.cer", false},
                      FullyQualifiedCase{"\\x.cer", false}, FullyQualifiedCase{"x.cer", false},
                      FullyQualifiedCase{"", false}));

TEST_F(WindowsFilesTest, FullPathResolvesRelativePartsAndKeepsExtendedForms) {
  // The current folder belongs to the whole process, so it is saved here and put back before the
  // absolute cases. The checks in between are EXPECTs, which let the test run on to the restoring
  // call after a mismatch.
  const std::wstring before = [] {
    wchar_t current[MAX_PATH];
    GetCurrentDirectoryW(MAX_PATH, current);
    return std::wstring(current);
  }();
  SetCurrentDirectoryW(windows::ToWide(scratch_.path()).c_str());
  // "." disappears and "b\.." cancels out, which leaves a\c.cer below the current folder.
  EXPECT_EQ(files_.FullPath("a\\.\\b\\..\\c.cer"), scratch_ / "a\\c.cer");
  EXPECT_EQ(files_.FullPath("a/b"), scratch_ / "a\\b");
  SetCurrentDirectoryW(before.c_str());
  EXPECT_EQ(files_.FullPath("C:\\x\\..\\y"), "C:\\y");
  EXPECT_EQ(files_.FullPath("\\\\?\\C:\\x\\..\\y"), "\\\\?\\C:\\x\\..\\y");
  EXPECT_EQ(files_.FullPath("\\??\\C:\\x"), "\\??\\C:\\x");
  EXPECT_THROW(files_.FullPath(""), ArgumentFailure);
  try {
    // The explicit length of 6 keeps the NUL and the "b" in the string; built from the literal
    // alone, it would end after "C:\a".
    files_.FullPath(std::string("C:\\a\0b", 6));
    ADD_FAILURE() << "a NUL was accepted";
  } catch (const ArgumentFailure& failure) {
    EXPECT_EQ(failure.parameter_name(), "path");
  }
}

TEST_F(WindowsFilesTest, JoinAndExtension) {
  // A separator is added only where the folder does not already end in one, so both forms give the
  // same path.
  EXPECT_EQ(files_.JoinPath("C:\\Temp\\", "a"), "C:\\Temp\\a");
  EXPECT_EQ(files_.JoinPath("C:\\Temp", "a"), "C:\\Temp\\a");
  EXPECT_EQ(files_.Extension("C:\\a\\x.CER"), ".CER");
  EXPECT_EQ(files_.Extension("C:\\a\\x.cer.txt"), ".txt");
  // A final dot with nothing behind it counts as no extension. In the next two cases the dot
  // belongs to a folder, so the search must stop at the last separator, whether it is a backslash
  // or a slash.
  EXPECT_EQ(files_.Extension("C:\\a\\x."), "");
  EXPECT_EQ(files_.Extension("C:\\a.cer\\x"), "");
  EXPECT_EQ(files_.Extension("C:/a.cer/x"), "");
}

TEST_F(WindowsFilesTest, WellKnownFolders) {
  const std::string temporary = files_.TemporaryFolder();
  EXPECT_TRUE(files_.IsFullyQualified(temporary)) << temporary;
  EXPECT_EQ(temporary.back(), '\\');
  EXPECT_EQ(temporary.find('~'), std::string::npos) << "short names are expanded: " << temporary;
  wchar_t* known = nullptr;
  ASSERT_EQ(SHGetKnownFolderPath(FOLDERID_Windows, 0, nullptr, &known), S_OK);
  // The shell allocates the returned string and the caller has to free it, so it is converted into
  // a string of our own first.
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
  // On a volume without short names GetShortPathNameW hands back the long path. The checks below
  // would then pass without any expansion, so the test stops here instead.
  ASSERT_EQ(std::wstring(short_name).find(L"A Folder With"), std::wstring::npos)
      << "no short name to expand";
  wchar_t saved[MAX_PATH] = {};
  // A length of 0 means that TMP was not set. The restoring call then passes null, which removes
  // the variable rather than leaving it empty.
  const DWORD saved_length = GetEnvironmentVariableW(L"TMP", saved, MAX_PATH);
  // Windows takes the user's temporary folder from TMP first.
  SetEnvironmentVariableW(L"TMP", (std::wstring(short_name) + L"\\.\\").c_str());
  const std::string temporary = files_.TemporaryFolder();
  // A folder that does not exist yet keeps the form it was given in, below the folders that do.
  SetEnvironmentVariableW(L"TMP", windows::ToWide(scratch_ / "missing\\..\\later").c_str());
  const std::string missing = files_.TemporaryFolder();
  SetEnvironmentVariableW(L"TMP", (std::wstring(short_name) + L"\\later\\").c_str());
  const std::string missing_below_short = files_.TemporaryFolder();
  // TMP is restored before the first check, so a failed expectation can't leave the changed value
  // to later tests, whose scratch folders are also placed through it.
  SetEnvironmentVariableW(L"TMP", saved_length > 0 ? saved : nullptr);
  EXPECT_EQ(temporary, long_folder + "\\");
  // "missing\.." cancels out although that folder was never created, and the result gains the
  // closing backslash that the variable lacked.
  EXPECT_EQ(missing, scratch_ / "later\\");
  // Only the existing part can be expanded: the short name turns into the long one, while "later"
  // is carried over as written.
  EXPECT_EQ(missing_below_short, long_folder + "\\later\\");
}

TEST_F(WindowsFilesTest, CreatesEveryMissingLevelAndRefusesAFileInTheWay) {
  const std::string deep = scratch_ / "a\\b\\c";
  files_.CreateDirectories(deep);
  EXPECT_TRUE(files_.ReadAttributes(deep).is_directory);
  files_.CreateDirectories(deep);  // an existing folder is no failure
  WriteTextFile(scratch_ / "file", "x");
  // A file that already has the wanted name must not pass for an existing folder. Below a file
  // only the base kind is checked, and EXPECT_THROW accepts any type derived from it.
  EXPECT_THROW(files_.CreateDirectories(scratch_ / "file"), InputOutputFailure);
  EXPECT_THROW(files_.CreateDirectories(scratch_ / "file\\below"), Failure);
}

TEST_F(WindowsFilesTest, AttributesAndExistence) {
  WriteTextFile(scratch_ / "file.cer", "x");
  EXPECT_TRUE(files_.FileExists(scratch_ / "file.cer"));
  // FileExists answers for files alone, so an existing folder gives false, just as a missing name
  // does.
  EXPECT_FALSE(files_.FileExists(scratch_.path()));
  EXPECT_FALSE(files_.FileExists(scratch_ / "missing"));
  EXPECT_FALSE(files_.ReadAttributes(scratch_ / "file.cer").is_directory);
  // The kind tells which part is missing: the last name itself, or a folder on the way to it.
  EXPECT_THROW(files_.ReadAttributes(scratch_ / "missing"), FileNotFoundFailure);
  EXPECT_THROW(files_.ReadAttributes(scratch_ / "missing\\below"), DirectoryNotFoundFailure);
}

TEST_F(WindowsFilesTest, ALinkIsAReparsePointAndIsNotFollowed) {
  files_.CreateDirectories(scratch_ / "target");
  MakeSymbolicLink("target", scratch_ / "link");
  // The attributes describe the link itself; following it would report the plain folder "target"
  // without the reparse flag.
  const FileAttributes attributes = files_.ReadAttributes(scratch_ / "link");
  EXPECT_TRUE(attributes.is_reparse_point);
  files_.CreateDirectories(scratch_ / "link");  // a link to a folder counts as a folder
}

TEST_F(WindowsFilesTest, DeletionRemovesLinksAsLinksAndLeavesTheirTargets) {
  if (testing::RunningUnderWine()) GTEST_SKIP() << "Wine deletes the target of a link";
  const std::string outside = scratch_ / "outside";
  files_.CreateDirectories(outside);
  WriteTextFile(outside + "\\keep.txt", "keep");
  const std::string work = scratch_ / "work";
  files_.CreateDirectories(work + "\\sub");
  WriteTextFile(work + "\\sub\\a.txt", "a");
  WriteTextFile(work + "\\b.txt", "b");
  // Link targets are resolved from the link's own folder, so "..\outside" leads from work to its
  // sibling. Both links point out of the tree that is about to be deleted.
  MakeSymbolicLink("..\\outside", work + "\\folder-link");
  MakeSymbolicLink("..\\outside\\keep.txt", work + "\\file-link");

  files_.DeleteRecursively(work);
  EXPECT_FALSE(Exists(work));
  // Had the deletion gone through either link, keep.txt would be gone.
  EXPECT_TRUE(Exists(outside + "\\keep.txt"));
}

TEST_F(WindowsFilesTest, DeletionGoesOnPastAHeldFileAndRaisesAtTheEnd) {
  const std::string work = scratch_ / "work";
  files_.CreateDirectories(work + "\\sub");
  WriteTextFile(work + "\\held.txt", "held");
  WriteTextFile(work + "\\sub\\other.txt", "other");
  // The handle does not offer FILE_SHARE_DELETE, so Windows refuses to delete the file for as long
  // as it is open.
  const HANDLE held = CreateFileW(windows::ToWide(work + "\\held.txt").c_str(), GENERIC_READ,
                                  FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  EXPECT_THROW(files_.DeleteRecursively(work), Failure);
  // Closed before the checks, so that the fixture can clear the scratch folder afterwards.
  CloseHandle(held);
  // sub and its file are gone although the call as a whole failed: one refused entry must not keep
  // the others from being deleted.
  EXPECT_FALSE(Exists(work + "\\sub"));
  EXPECT_TRUE(Exists(work + "\\held.txt"));
  EXPECT_THROW(files_.DeleteRecursively(scratch_ / "missing"), FileNotFoundFailure);
}

TEST_F(WindowsFilesTest, WritesAndReadsWholeFiles) {
  const std::string path = scratch_ / "data.bin";
  // The zero, the 0xFF and the CR LF pair would show any text handling, such as line-end
  // translation or stopping at a NUL.
  const std::vector<std::uint8_t> bytes{0, 1, 2, 0xFF, '\r', '\n'};
  files_.WriteWholeFile(path, bytes);
  files_.WriteWholeFile(path, bytes);  // replaces
  const auto file = files_.OpenForReading(path);
  EXPECT_EQ(file->Length(), bytes.size());
  // The buffer is larger than the six bytes of the file, so Read has to return the count it got
  // and not fill or fail. The next call reports the end with 0.
  std::vector<std::uint8_t> read(16);
  ASSERT_EQ(file->Read(read), bytes.size());
  read.resize(bytes.size());
  EXPECT_EQ(read, bytes);
  std::uint8_t more[4];
  EXPECT_EQ(file->Read(more), 0u);
}

TEST_F(WindowsFilesTest, ReadingSharesWithReadersOnly) {
  const std::string path = scratch_ / "shared.cer";
  WriteTextFile(path, "x");
  const auto file = files_.OpenForReading(path);
  const std::wstring wide = windows::ToWide(path);
  const HANDLE reader =
      CreateFileW(wide.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  EXPECT_NE(reader, INVALID_HANDLE_VALUE);
  CloseHandle(reader);
  // This open permits both reading and writing by others, so a refusal can only come from the
  // share mode that OpenForReading chose.
  const HANDLE writer = CreateFileW(wide.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                    nullptr, OPEN_EXISTING, 0, nullptr);
  EXPECT_EQ(writer, INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
  if (writer != INVALID_HANDLE_VALUE) CloseHandle(writer);
}

TEST_F(WindowsFilesTest, OpeningKeepsThePlatformsKinds) {
  EXPECT_THROW(files_.OpenForReading(scratch_ / "missing.cer"), FileNotFoundFailure);
  EXPECT_THROW(files_.OpenForReading(scratch_ / "missing\\x.cer"), DirectoryNotFoundFailure);
  files_.CreateDirectories(scratch_ / "folder.cer");
  // Windows answers an attempt to open a folder as a file with "access denied", and that kind is
  // passed on instead of "not found".
  EXPECT_THROW(files_.OpenForReading(scratch_ / "folder.cer"), AccessDeniedFailure);
}

}  // namespace
}  // namespace orvel
