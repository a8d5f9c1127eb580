// The file system's contract, the same for every implementation: path forms, folders, whole
// files, attributes and deletions. Paths are written with the implementation's own separator.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "contract/contract_fixtures.h"
#include "contract/files_bench.h"
#include "platform/failure.h"

namespace orvel::contract {
namespace {

// Holds every implementation's file system to the same answers, from path text up to recursive
// deletion. Each case is built on FilesCase, which makes a platform, takes its file system and
// adds a bench for what the file system interface does not offer: a scratch folder, a current
// folder, links and a file held against deletion. Paths are written with '/' and go through Under
// or Native, so one row serves both separators. The table suites run one body for each pair of
// implementation and row. Cases build their trees below the scratch folder and then read them back
// through the same interface.
std::vector<std::uint8_t> Bytes(std::string_view text) { return {text.begin(), text.end()}; }

// The parts of a files case: a platform of the implementation, its file system and its bench.
class FilesCase {
 protected:
  // Runs in the fixture's constructor, before SetUp can skip, so the platform and the bench are
  // made for skipped cases too.
  explicit FilesCase(const Implementation& implementation)
      : platform_(implementation.create()),
        files_(platform_->files()),
        bench_(implementation.files_bench(*platform_)) {}

  // The separator of this implementation's paths.
  std::string Separator() { return files_.JoinPath("a", "b").substr(1, 1); }
  // `relative`, written with '/' between its names, in this implementation's form.
  std::string Native(std::string_view relative) {
    // Copies the text and puts the separator in place of each '/': where that is a backslash,
    // "a/b.cer" becomes "a\b.cer". The separator is the second character of "a" joined to "b", so
    // it comes from the implementation and is not assumed here.
    std::string native;
    for (const char c : relative) native += c == '/' ? Separator() : std::string(1, c);
    return native;
  }
  // A path below the scratch folder; `relative` is written with '/' between its names.
  std::string Under(std::string_view relative) {
    // An empty path means the scratch folder itself and is not joined, so the result cannot gain a
    // separator at its end. The normal form of "a/.." relies on this.
    return relative.empty() ? bench_->scratch()
                            : files_.JoinPath(bench_->scratch(), Native(relative));
  }
  void Write(const std::string& path, std::string_view text) {
    files_.WriteWholeFile(path, Bytes(text));
  }
  std::string ReadAll(const std::string& path) {
    const auto file = files_.OpenForReading(path);
    std::string text;
    // A file longer than the buffer comes in pieces: 100 bytes arrive as 64 and 36, and then a
    // count of 0 ends the loop. An empty file gives an empty text.
    std::uint8_t buffer[64];
    while (const std::size_t got = file->Read(buffer)) text.append(buffer, buffer + got);
    return text;
  }
  // Unlike FileExists this is true for folders as well, and for a link itself, since attributes
  // are read without following it. Only the two failures for a missing entry mean no. Other
  // failures leave the method and fail the case.
  bool Exists(const std::string& path) {
    try {
      files_.ReadAttributes(path);
      return true;
    } catch (const FileNotFoundFailure&) {
      return false;
    } catch (const DirectoryNotFoundFailure&) {
      return false;
    }
  }

  // The order of these three matters: the file system is taken from the platform and the bench is
  // made from it, and members are initialised in the order they are declared. Destruction runs the
  // other way, so the bench can still use the platform while it cleans up.
  std::unique_ptr<Platform> platform_;
  FileSystem& files_;
  std::unique_ptr<FilesBench> bench_;
};

using FilesContract = ContractCase<FilesCase>;
template <typename Row>
using FilesTable = ContractTable<FilesCase, Row>;

// For table suites only, and once for each, because the instance name is left empty.
#define ORVEL_FILES_TABLE(Suite, rows)                                               \
  INSTANTIATE_TEST_SUITE_P(, Suite, ImplementationsWithRows(Facility::kFiles, rows), \
                           ImplementationAndRowName())

// Passes only for an ArgumentFailure that names the parameter "path". A call that returns is
// reported here, and a failure of another type leaves the function and fails the case.
template <typename Call>
void ExpectRefusedPath(Call&& call) {
  try {
    call();
    ADD_FAILURE() << "the path was taken";
  } catch (const ArgumentFailure& failure) {
    EXPECT_EQ(failure.parameter_name(), "path");
  }
}

// Full paths

struct NormalFormRow {
  const char* name;
  const char* path;    // below the scratch folder, '/' between names
  // Empty where the scratch folder itself is expected.
  const char* normal;  // the same
  // Found by GoogleTest through the row's type. Without it a failing case would show the bytes of
  // the row, which are mostly pointers.
  friend void PrintTo(const NormalFormRow& row, std::ostream* os) { *os << row.name; }
};

// In the first row "." is dropped and "b" is cancelled by the ".." after it, which leaves a/c.cer.
const NormalFormRow kNormalForms[] = {
    {"DotsAndDoubleDots", "a/./b/../c.cer", "a/c.cer"},
    {"DoubledSeparators", "a//b", "a/b"},
    {"DoubleDotsAtTheEnd", "a/b/..", "a"},
    {"DoubleDotsBackToTheStart", "a/..", ""},
    {"AlreadyNormal", "a/b.cer", "a/b.cer"},
};

using FullPathContract = FilesTable<NormalFormRow>;

TEST_P(FullPathContract, NormalisesAFullPath) {
  // Nothing named in the row has been created, so the path has to be worked out from its text and
  // not by looking on the disk.
  EXPECT_EQ(files_.FullPath(Under(row().path)), Under(row().normal));
}

TEST_P(FullPathContract, ResolvesARelativePathAgainstTheCurrentFolder) {
  // Lasts until the bench is released at the end of the case, so each case that needs a current
  // folder sets its own.
  bench_->ChangeCurrentFolder(bench_->scratch());
  EXPECT_EQ(files_.FullPath(Native(row().path)), Under(row().normal));
}

ORVEL_FILES_TABLE(FullPathContract, kNormalForms);

TEST_P(FilesContract, TheRootHasNoParent) {
  // The root comes with its separator, so ".." can be added directly, as in "/..". The answer must
  // keep that separator.
  const std::string root = bench_->root();
  EXPECT_EQ(files_.FullPath(root + ".."), root);
  // More steps up than there are levels stop at the root and do not fail.
  EXPECT_EQ(files_.FullPath(root + Native("../..")), root);
}

TEST_P(FilesContract, FullPathRefusesAnEmptyPathOrANul) {
  ExpectRefusedPath([&] { files_.FullPath(""); });
  // The NUL is added as a string of length one because a literal would end at it. Code that
  // treated the path as a C string would see only the valid part before it.
  ExpectRefusedPath([&] { files_.FullPath(Under("a") + std::string(1, '\0') + "b"); });
}

// Path rules

TEST_P(FilesContract, APathIsFullyQualifiedFromTheRootOnly) {
  EXPECT_TRUE(files_.IsFullyQualified(bench_->scratch()));
  EXPECT_TRUE(files_.IsFullyQualified(Under("x.cer")));
  // A separator inside the path is not enough, as it has to start from a root. The empty path is
  // answered with false here, while FullPath refuses it.
  EXPECT_FALSE(files_.IsFullyQualified(Native("tmp/x.cer")));
  EXPECT_FALSE(files_.IsFullyQualified("x.cer"));
  EXPECT_FALSE(files_.IsFullyQualified(""));
}

TEST_P(FilesContract, JoinPathPutsOneSeparatorBetween) {
  // Put together by hand, because Under calls JoinPath and would compare the method with itself.
  const std::string expected = bench_->scratch() + Separator() + "a";
  EXPECT_EQ(files_.JoinPath(bench_->scratch(), "a"), expected);
  EXPECT_EQ(files_.JoinPath(bench_->scratch() + Separator(), "a"), expected);
}

struct ExtensionRow {
  const char* name;
  const char* path;  // below the scratch folder, '/' between names
  // With its period, or empty when there is none.
  const char* extension;
  friend void PrintTo(const ExtensionRow& row, std::ostream* os) { *os << row.name; }
};

// Only the last name counts, so the period in "a.cer/x" belongs to a folder and gives nothing.
// "x." gives an empty text and not a lone period, and ".cer" is an extension as a whole.
const ExtensionRow kExtensions[] = {
    {"KeepsItsCase", "x.CER", ".CER"},      {"IsTheLastOne", "x.cer.txt", ".txt"},
    {"IsEmptyAfterAFinalPeriod", "x.", ""}, {"IsEmptyWithoutAPeriod", "x", ""},
    {"IsNeverTheFolders", "a.cer/x", ""},   {"OfANameThatIsOnlyAnExtension", ".cer", ".cer"},
};

using ExtensionContract = FilesTable<ExtensionRow>;

TEST_P(ExtensionContract, IsTakenFromTheLastName) {
  EXPECT_EQ(files_.Extension(Under(row().path)), row().extension);
}

ORVEL_FILES_TABLE(ExtensionContract, kExtensions);

// Well-known folders

TEST_P(FilesContract, WellKnownPathsComeInTheirFullNormalForm) {
  for (const std::string& path :
       {files_.TemporaryFolder(), files_.WindowsFolder(), files_.OwnExecutablePath()}) {
    EXPECT_TRUE(files_.IsFullyQualified(path)) << path;
    // FullPath would remove dots and doubled separators, so getting the same text back shows that
    // there were none.
    EXPECT_EQ(files_.FullPath(path), path);
  }
}

TEST_P(FilesContract, TheTemporaryFolderIsAFolderAndTheOwnExecutableAFile) {
  EXPECT_TRUE(files_.ReadAttributes(files_.TemporaryFolder()).is_directory);
  EXPECT_TRUE(files_.FileExists(files_.OwnExecutablePath())) << files_.OwnExecutablePath();
}

// Folders

TEST_P(FilesContract, CreatesEveryMissingLevelAndAcceptsAnExistingFolder) {
  files_.CreateDirectories(Under("a/b/c"));
  EXPECT_TRUE(files_.ReadAttributes(Under("a/b")).is_directory);
  EXPECT_TRUE(files_.ReadAttributes(Under("a/b/c")).is_directory);
  // The second call finds every level in place and must take that as success.
  EXPECT_NO_THROW(files_.CreateDirectories(Under("a/b/c")));
}

TEST_P(FilesContract, ALinkToAFolderCountsAsAFolder) {
  files_.CreateDirectories(Under("target"));
  // The target is relative to the folder of the link, and both lie directly in the scratch folder,
  // so the bare name is enough.
  bench_->MakeLink("target", Under("link"));
  EXPECT_NO_THROW(files_.CreateDirectories(Under("link")));
}

struct FileInTheWayRow {
  const char* name;
  const char* folder;  // below the scratch folder, where "file" is a file
  friend void PrintTo(const FileInTheWayRow& row, std::ostream* os) { *os << row.name; }
};

// The file stands once at the wanted folder's own place and once where a parent folder would have
// to be.
const FileInTheWayRow kFilesInTheWay[] = {
    {"AtTheFolder", "file"},
    {"AboveTheFolder", "file/below"},
};

using FileInTheWayContract = FilesTable<FileInTheWayRow>;

TEST_P(FileInTheWayContract, RefusesToCreateTheFolder) {
  Write(Under("file"), "x");
  EXPECT_THROW(files_.CreateDirectories(Under(row().folder)), InputOutputFailure);
  // The refusal must not have replaced or emptied the file.
  EXPECT_EQ(ReadAll(Under("file")), "x");
}

ORVEL_FILES_TABLE(FileInTheWayContract, kFilesInTheWay);

// Attributes and existence

TEST_P(FilesContract, AttributesTellAFolderFromAFile) {
  files_.CreateDirectories(Under("folder"));
  Write(Under("file.cer"), "x");
  const FileAttributes folder = files_.ReadAttributes(Under("folder"));
  const FileAttributes file = files_.ReadAttributes(Under("file.cer"));
  EXPECT_TRUE(folder.is_directory);
  EXPECT_FALSE(folder.is_reparse_point);
  EXPECT_FALSE(file.is_directory);
  EXPECT_FALSE(file.is_reparse_point);
}

TEST_P(FilesContract, ALinkIsAReparsePointAndIsNotFollowed) {
  files_.CreateDirectories(Under("target"));
  bench_->MakeLink("target", Under("link"));
  // The attributes are those of the link. A reader that followed it would report the plain folder,
  // for which the next line expects false.
  EXPECT_TRUE(files_.ReadAttributes(Under("link")).is_reparse_point);
  EXPECT_FALSE(files_.ReadAttributes(Under("target")).is_reparse_point);
}

TEST_P(FilesContract, FileExistsForAFileOnly) {
  Write(Under("file.cer"), "x");
  EXPECT_TRUE(files_.FileExists(Under("file.cer")));
  EXPECT_FALSE(files_.FileExists(bench_->scratch()));
  EXPECT_FALSE(files_.FileExists(Under("missing")));
  EXPECT_FALSE(files_.FileExists(Under("missing/below")));
  // A path cut at the NUL would name the file written above and give true. This method answers
  // false where the other operations raise a failure.
  EXPECT_FALSE(files_.FileExists(Under("file.cer") + std::string(1, '\0') + "x"));
}

// A missing entry, by the operations that need it to exist.

struct MissingRow {
  const char* name;
  std::function<void(FileSystem&, const std::string&)> operation;
  const char* path;      // below the scratch folder
  // "file" when only the last name is missing, "folder" when the folder that should hold it is
  // missing too.
  const char* reported;  // "file" or "folder"
  friend void PrintTo(const MissingRow& row, std::ostream* os) { *os << row.name; }
};

void ReadAttributesOf(FileSystem& files, const std::string& path) { files.ReadAttributes(path); }
// The opened file is dropped at once, as the tables only ask whether the call fails and how.
void OpenForReading(FileSystem& files, const std::string& path) { files.OpenForReading(path); }
void DeleteRecursively(FileSystem& files, const std::string& path) {
  files.DeleteRecursively(path);
}

const MissingRow kMissingEntries[] = {
    {"ReadAttributesInAFolder", ReadAttributesOf, "missing", "file"},
    {"ReadAttributesBelowAMissingFolder", ReadAttributesOf, "missing/below", "folder"},
    {"OpenForReadingInAFolder", OpenForReading, "missing.cer", "file"},
    {"OpenForReadingBelowAMissingFolder", OpenForReading, "missing/x.cer", "folder"},
    {"DeleteRecursivelyInAFolder", DeleteRecursively, "missing", "file"},
    {"DeleteRecursivelyBelowAMissingFolder", DeleteRecursively, "missing/below", "folder"},
};

using MissingEntryContract = FilesTable<MissingRow>;

TEST_P(MissingEntryContract, IsReportedAsAMissingFileOrFolder) {
  try {
    row().operation(files_, Under(row().path));
    // Reached only when the operation returns. Otherwise the handler for the type that was raised
    // compares its own word with the row's, so a row that expects "file" fails in the folder
    // handler.
    ADD_FAILURE() << "a missing entry was found";
  } catch (const DirectoryNotFoundFailure& failure) {
    EXPECT_STREQ(row().reported, "folder") << failure.what();
  } catch (const FileNotFoundFailure& failure) {
    EXPECT_STREQ(row().reported, "file") << failure.what();
  }
}

ORVEL_FILES_TABLE(MissingEntryContract, kMissingEntries);

// A path that holds a NUL would name another entry to the system: every operation refuses it.

struct NulPathRow {
  const char* name;
  std::function<void(FileSystem&, const std::string&)> operation;
  friend void PrintTo(const NulPathRow& row, std::ostream* os) { *os << row.name; }
};

const NulPathRow kNulPaths[] = {
    {"ReadAttributes", ReadAttributesOf},
    {"OpenForReading", OpenForReading},
    {"WriteWholeFile",
     [](FileSystem& files, const std::string& path) { files.WriteWholeFile(path, Bytes("new")); }},
    {"CreateDirectories",
     [](FileSystem& files, const std::string& path) { files.CreateDirectories(path); }},
    {"DeleteRecursively", DeleteRecursively},
};

using NulPathContract = FilesTable<NulPathRow>;

TEST_P(NulPathContract, IsRefusedAndTouchesNothing) {
  files_.CreateDirectories(Under("folder"));
  Write(Under("folder/file.cer"), "old");
  // Both paths exist up to the NUL, so an operation that stopped there would reach a real entry:
  // the deletion would take the folder and its file, and the write would replace "old" with "new".
  for (const std::string& path : {Under("folder"), Under("folder/file.cer")}) {
    ExpectRefusedPath([&] { row().operation(files_, path + std::string(1, '\0') + "x"); });
  }
  EXPECT_EQ(ReadAll(Under("folder/file.cer")), "old");
}

ORVEL_FILES_TABLE(NulPathContract, kNulPaths);

// Whole files

TEST_P(FilesContract, WritesAWholeFileOverALongerOneAndReadsItBack) {
  const std::string path = Under("data.bin");
  // 27 bytes, over which 6 are written next. A write that did not cut the file short would leave
  // the length at 27.
  Write(path, "an older and longer content");
  // The zero, the 0xFF and the line ending would not survive handling as text, so they show that
  // bytes pass through unchanged.
  const std::vector<std::uint8_t> bytes{0, 1, 2, 0xFF, '\r', '\n'};
  files_.WriteWholeFile(path, bytes);
  EXPECT_TRUE(files_.FileExists(path));
  const auto file = files_.OpenForReading(path);
  EXPECT_EQ(file->Length(), bytes.size());
  // Larger than the file, so the count that comes back must be the 6 bytes there are and not the
  // 16 asked for.
  std::vector<std::uint8_t> read(16);
  ASSERT_EQ(file->Read(read), bytes.size());
  read.resize(bytes.size());
  EXPECT_EQ(read, bytes);
  std::uint8_t more[4];
  // A count of 0 is how the end of a file is told, and the loop in ReadAll depends on it.
  EXPECT_EQ(file->Read(more), 0u);
}

TEST_P(FilesContract, ReadsUpToTheBufferItIsGiven) {
  Write(Under("data.bin"), "abcdef");
  const auto file = files_.OpenForReading(Under("data.bin"));
  std::uint8_t buffer[4];
  ASSERT_EQ(file->Read(buffer), 4u);
  EXPECT_EQ(std::string(buffer, buffer + 4), "abcd");
  // The second read goes on where the first ended and finds only 2 of the 6 bytes left. Just those
  // two are compared, since the count vouches for no more of the buffer.
  ASSERT_EQ(file->Read(buffer), 2u);
  EXPECT_EQ(std::string(buffer, buffer + 2), "ef");
}

TEST_P(FilesContract, ReadersShareAFile) {
  Write(Under("shared.cer"), "x");
  // Kept only to stay open while ReadAll opens the file a second time. Without this variable the
  // case would test nothing about sharing.
  const auto first = files_.OpenForReading(Under("shared.cer"));
  EXPECT_EQ(ReadAll(Under("shared.cer")), "x");
}

TEST_P(FilesContract, OpeningAFolderIsAccessDenied) {
  // Named like a certificate file, so that only its being a folder can cause the refusal.
  files_.CreateDirectories(Under("folder.cer"));
  EXPECT_THROW(files_.OpenForReading(Under("folder.cer")), AccessDeniedFailure);
}

// Deletions

TEST_P(FilesContract, DeletesAFolderWithEverythingInIt) {
  files_.CreateDirectories(Under("work/sub/deeper"));
  Write(Under("work/sub/a.txt"), "a");
  Write(Under("work/b.txt"), "b");
  // Stands next to the deleted folder and shows that the deletion stays inside it.
  Write(Under("beside.txt"), "beside");
  files_.DeleteRecursively(Under("work"));
  EXPECT_FALSE(Exists(Under("work")));
  EXPECT_FALSE(files_.FileExists(Under("work/b.txt")));
  EXPECT_EQ(ReadAll(Under("beside.txt")), "beside");
}

TEST_P(FilesContract, DeletionRemovesLinksAsLinksAndSparesTheirTargets) {
  files_.CreateDirectories(Under("outside/inner"));
  Write(Under("outside/keep.txt"), "keep");
  files_.CreateDirectories(Under("work/sub"));
  Write(Under("work/sub/a.txt"), "a");
  // The link lies in "work", so the target goes up one level first: work/../outside is the folder
  // made above.
  bench_->MakeLink(Native("../outside"), Under("work/folder-link"));
  bench_->MakeLink(Native("../outside/keep.txt"), Under("work/file-link"));
  files_.DeleteRecursively(Under("work"));
  EXPECT_FALSE(Exists(Under("work")));
  EXPECT_EQ(ReadAll(Under("outside/keep.txt")), "keep");
  // An empty folder has no content to compare, so its attributes show that it is still there.
  EXPECT_TRUE(files_.ReadAttributes(Under("outside/inner")).is_directory);
}

TEST_P(FilesContract, DeletingAFolderThatIsALinkRemovesOnlyTheLink) {
  files_.CreateDirectories(Under("target"));
  Write(Under("target/keep.txt"), "keep");
  // Here the path handed to the deletion is itself the link, not an entry found on the way down.
  bench_->MakeLink("target", Under("work"));
  files_.DeleteRecursively(Under("work"));
  EXPECT_FALSE(Exists(Under("work")));
  EXPECT_EQ(ReadAll(Under("target/keep.txt")), "keep");
}

TEST_P(FilesContract, ADeletionGoesOnPastAnEntryItCannotRemoveAndRaisesAtTheEnd) {
  files_.CreateDirectories(Under("work/sub"));
  // Other entries lie both beside the held file and in a folder next to it, so a deletion that
  // stopped at the first failure would be likely to leave one of them behind.
  Write(Under("work/held.txt"), "held");
  Write(Under("work/sub/gone.txt"), "gone");
  Write(Under("work/gone.txt"), "gone");
  {
    // The block ends the hold before the checks below and before the bench deletes its scratch
    // folder, which a held file would prevent.
    const auto hold = bench_->HoldAgainstDeletion(Under("work/held.txt"));
    // A null hold means that nothing would stop the deletion, so the failure expected next could
    // not come.
    if (hold == nullptr) GTEST_SKIP() << "no file can be held against deletion here";
    EXPECT_THROW(files_.DeleteRecursively(Under("work")), Failure);
  }
  EXPECT_TRUE(files_.FileExists(Under("work/held.txt")));
  EXPECT_FALSE(Exists(Under("work/sub")));
  EXPECT_FALSE(files_.FileExists(Under("work/gone.txt")));
}

INSTANTIATE_TEST_SUITE_P(, FilesContract, ::testing::ValuesIn(ImplementationsOf(Facility::kFiles)),
                         ImplementationName());

}  // namespace
}  // namespace orvel::contract
