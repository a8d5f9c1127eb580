// The stand-in file system against real folders, files and links.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/failure.h"
#include "platform/platform.h"

namespace orvel {
namespace {

namespace fs = std::filesystem;

class PosixFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/orvel-files-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    scratch_ = pattern;
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(scratch_, ignored);
  }
  void Write(const fs::path& path, const std::string& content) { std::ofstream(path) << content; }

  // Must stay above files_, which refers to an object reached through it.
  std::unique_ptr<Platform> platform_ = CreateSystemPlatform();
  FileSystem& files_ = platform_->files();
  fs::path scratch_;
};

TEST_F(PosixFilesTest, FullPathResolvesDotsAgainstTheCurrentFolder) {
  // The current folder belongs to the whole process, so it is put back below. The checks in
  // between use EXPECT, which lets the test reach that line even when one of them fails.
  const fs::path before = fs::current_path();
  fs::current_path(scratch_);
  // None of these folders exist, so the path is worked out from its text alone: "." is dropped and
  // ".." takes "b" away, leaving a/c.cer.
  EXPECT_EQ(files_.FullPath("a/./b/../c.cer"), scratch_.string() + "/a/c.cer");
  EXPECT_EQ(files_.FullPath("/x//y/./z/.."), "/x/y");
  EXPECT_EQ(files_.FullPath("/.."), "/");
  fs::current_path(before);
  EXPECT_THROW(files_.FullPath(""), ArgumentFailure);
  // The length of three keeps the zero byte inside the string. A C call would stop there and work
  // on "a", a different path from the one given.
  EXPECT_THROW(files_.FullPath(std::string("a\0b", 3)), ArgumentFailure);
}

TEST_F(PosixFilesTest, PathRules) {
  EXPECT_TRUE(files_.IsFullyQualified("/tmp/x.cer"));
  EXPECT_FALSE(files_.IsFullyQualified("tmp/x.cer"));
  EXPECT_FALSE(files_.IsFullyQualified(""));
  EXPECT_EQ(files_.JoinPath("/tmp", "a"), "/tmp/a");
  EXPECT_EQ(files_.JoinPath("/tmp/", "a"), "/tmp/a");
  EXPECT_EQ(files_.Extension("/a/x.CER"), ".CER");
  EXPECT_EQ(files_.Extension("/a/x.cer.txt"), ".txt");
  // A dot with nothing after it is no extension, and a dot in a folder's name does not count for
  // the file.
  EXPECT_EQ(files_.Extension("/a/x."), "");
  EXPECT_EQ(files_.Extension("/a.cer/x"), "");
}

TEST_F(PosixFilesTest, TemporaryFolderFollowsTmpdirInFullForm) {
  const char* saved = std::getenv("TMPDIR");
  // Neither "t" nor "tmp" exists, so the result is cleaned up as text and the folder is not
  // required to be there.
  setenv("TMPDIR", (scratch_.string() + "/./t/../tmp").c_str(), 1);
  EXPECT_EQ(files_.TemporaryFolder(), scratch_.string() + "/tmp");
  // A variable that is set but empty counts as not set and gives /tmp.
  setenv("TMPDIR", "", 1);
  EXPECT_EQ(files_.TemporaryFolder(), "/tmp");
  if (saved != nullptr) {
    setenv("TMPDIR", saved, 1);
  } else {
    unsetenv("TMPDIR");
  }
}

TEST_F(PosixFilesTest, CreatesMissingFoldersAndAcceptsAnExistingOne) {
  const fs::path deep = scratch_ / "a" / "b" / "c";
  files_.CreateDirectories(deep);
  EXPECT_TRUE(fs::is_directory(deep));
  files_.CreateDirectories(deep);
  fs::create_directory_symlink(deep, scratch_ / "link");
  // A link to a folder is accepted as an existing folder, whereas a plain file in that place is a
  // failure.
  files_.CreateDirectories(scratch_ / "link");
  Write(scratch_ / "file", "x");
  EXPECT_THROW(files_.CreateDirectories(scratch_ / "file"), InputOutputFailure);
}

TEST_F(PosixFilesTest, AttributesDescribeTheEntryItselfNeverItsTarget) {
  fs::create_directory(scratch_ / "folder");
  fs::create_directory_symlink(scratch_ / "folder", scratch_ / "link");
  EXPECT_FALSE(files_.ReadAttributes(scratch_ / "folder").is_reparse_point);
  EXPECT_TRUE(files_.ReadAttributes(scratch_ / "folder").is_directory);
  EXPECT_TRUE(files_.ReadAttributes(scratch_ / "link").is_reparse_point);
  EXPECT_THROW(files_.ReadAttributes(scratch_ / "missing"), FileNotFoundFailure);
  // The parent is missing too; callers get the same failure as for a missing file in an existing
  // folder.
  EXPECT_THROW(files_.ReadAttributes(scratch_ / "missing" / "x"), FileNotFoundFailure);
}

TEST_F(PosixFilesTest, WritesWholeFilesAndReadsThemBack) {
  const std::vector<std::uint8_t> bytes{0, 1, 2, 255};
  const std::string path = scratch_ / "x.cer";
  // Longer than the four bytes written next, so a write that did not cut the old file off would
  // show in Length().
  Write(path, "an older and longer content");
  files_.WriteWholeFile(path, bytes);
  auto file = files_.OpenForReading(path);
  EXPECT_EQ(file->Length(), 4u);
  // Twice the file's size: Read must return the number of bytes it got and not fail for want of
  // more.
  std::vector<std::uint8_t> read(8);
  EXPECT_EQ(file->Read(read), 4u);
  read.resize(4);
  EXPECT_EQ(read, bytes);
  EXPECT_TRUE(files_.FileExists(path));
  EXPECT_FALSE(files_.FileExists(scratch_));
}

TEST_F(PosixFilesTest, OpeningAFolderOrAMissingFileFailsLikeWindows) {
  fs::create_directory(scratch_ / "x.cer");
  EXPECT_THROW(files_.OpenForReading(scratch_ / "x.cer"), AccessDeniedFailure);
  EXPECT_THROW(files_.OpenForReading(scratch_ / "none.cer"), FileNotFoundFailure);
  // Opening a pipe for reading normally waits until someone writes to it. The call must refuse it
  // instead of waiting, or this test would hang.
  ASSERT_EQ(mkfifo((scratch_ / "pipe.cer").c_str(), 0600), 0);
  EXPECT_THROW(files_.OpenForReading(scratch_ / "pipe.cer"), InputOutputFailure);
}

TEST_F(PosixFilesTest, DeletionRemovesLinksAsLinksAndSparesTheirTargets) {
  // Lies beside the folder to be deleted and is reached from it only by links, so a deletion that
  // followed them would take keep.txt or "inner" away.
  const fs::path outside = scratch_ / "outside";
  fs::create_directories(outside / "inner");
  Write(outside / "keep.txt", "keep");
  const fs::path work = scratch_ / "work";
  fs::create_directories(work / "sub");
  Write(work / "sub" / "a.txt", "a");
  fs::create_directory_symlink(outside, work / "folder-link");
  fs::create_symlink(outside / "keep.txt", work / "file-link");
  files_.DeleteRecursively(work);
  // Looks at the entry itself. Plain exists() follows links and would report a left-over dangling
  // link as gone.
  EXPECT_FALSE(fs::exists(fs::symlink_status(work)));
  EXPECT_TRUE(fs::exists(outside / "keep.txt"));
  EXPECT_TRUE(fs::exists(outside / "inner"));
}

TEST_F(PosixFilesTest, DeletingTheFolderWhenItIsALinkRemovesOnlyTheLink) {
  const fs::path target = scratch_ / "target";
  fs::create_directory(target);
  Write(target / "keep.txt", "keep");
  fs::create_directory_symlink(target, scratch_ / "work");
  files_.DeleteRecursively(scratch_ / "work");
  EXPECT_FALSE(fs::exists(fs::symlink_status(scratch_ / "work")));
  EXPECT_TRUE(fs::exists(target / "keep.txt"));
}

// Makes a file that nobody, root included, may delete; false where the file system cannot.
bool MakeImmutable(const fs::path& path, bool immutable) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  int flags = 0;
  // The flags are read first so that only the immutable bit changes. If reading fails, nothing is
  // set, since the second call is made only when the first succeeded.
  bool done = ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
  flags = immutable ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
  done = done && ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
  close(fd);
  return done;
}

TEST_F(PosixFilesTest, ADeletionThatCannotRemoveAnEntryGoesOnAndReportsTheFirstFailure) {
  const fs::path work = scratch_ / "work";
  fs::create_directories(work / "sub");
  Write(work / "stays.txt", "x");
  Write(work / "sub" / "gone.txt", "x");
  Write(work / "gone.txt", "x");
  // Setting the flag needs a privilege and a file system that supports it, so an ordinary user's
  // run usually ends here.
  if (!MakeImmutable(work / "stays.txt", true)) GTEST_SKIP() << "no immutable files here";
  // The immutable file stays and so does "work", which is not empty. The other file and "sub" must
  // be gone all the same, in whatever order the entries were visited.
  EXPECT_THROW(files_.DeleteRecursively(work), AccessDeniedFailure);
  // Without this TearDown could not delete the file and would leave the scratch folder behind.
  MakeImmutable(work / "stays.txt", false);
  EXPECT_TRUE(fs::exists(work / "stays.txt"));
  EXPECT_FALSE(fs::exists(work / "gone.txt"));
  EXPECT_FALSE(fs::exists(work / "sub"));
}

TEST_F(PosixFilesTest, TheWindowsFolderLiesUnderTheMachineRoot) {
  // Set after the platform was made and unset again below, with both answers coming from the same
  // object: the root is looked up at each call.
  setenv("ORVEL_STANDIN_ROOT", scratch_.c_str(), 1);
  EXPECT_EQ(files_.WindowsFolder(), scratch_.string() + "/Windows");
  unsetenv("ORVEL_STANDIN_ROOT");
  EXPECT_EQ(files_.WindowsFolder(), "/var/lib/orvel-standin/Windows");
  EXPECT_FALSE(files_.OwnExecutablePath().empty());
}

}  // namespace
}  // namespace orvel
