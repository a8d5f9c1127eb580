// Reading the certificate file in the child, on the stand-in's real file system.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "platform/failure.h"
#include "platform/platform.h"
#include "trust/certificate_child.h"

namespace orvel {
namespace {

namespace fs = std::filesystem;

// Each value but kReads stands for a failure type. kNotOrdinary and kInvalidSize share one type
// and differ only in the message.
enum class Outcome { kReads, kNotOrdinary, kInvalidSize, kArgument, kAccessDenied, kNotFound };

// A path inside the scratch folder, given in full unless the case says otherwise; the current
// folder is the scratch folder.
enum class Form { kFull, kRelative, kAsIs };

struct FileCase {
  const char* name;
  const char* path;
  Outcome outcome;
  Form form = Form::kFull;
  std::size_t size = 100;  // of what a successful read returns
};
void PrintTo(const FileCase& test, std::ostream* out) { *out << test.name; }

class CertificateFileTest : public ::testing::TestWithParam<FileCase> {
 protected:
  // Fills a new folder with one file for each rule. The names that should be refused for their
  // extension hold the same 100 bytes as the good ones, so only the name can decide.
  void SetUp() override {
    // mkdtemp writes the final name over the X characters, so this must be a writable array and
    // not a pointer to a literal.
    char pattern[] = "/tmp/orvel-file-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    scratch_ = pattern;
    previous_ = fs::current_path();
    // The current folder belongs to the whole process, so TearDown has to put the old one back.
    fs::current_path(scratch_);
    for (const char* name : {"x.cer", "x.CER", "x.Cer", "x.cer.txt", "x.crt", "x.", "x"}) {
      Write(name, 100);
    }
    Write("empty.cer", 0);
    // The largest size accepted, with its neighbour one byte above it on the next line.
    Write("largest.cer", 16384);
    Write("too-large.cer", 16385);
    // The link leads to a good file, so a refusal can only be due to the link itself. Its target
    // is a full path and does not depend on the current folder.
    fs::create_symlink(scratch_ / "x.cer", "link.cer");
    fs::create_directory("folder.cer");
    fs::create_directory("real");
    Write("real/inside.cer", 100);
    fs::create_directory_symlink(scratch_ / "real", "linked-folder");
  }
  void TearDown() override {
    // Leaves the scratch folder before deleting it. The error code keeps a failed deletion from
    // throwing.
    fs::current_path(previous_);
    std::error_code ignored;
    fs::remove_all(scratch_, ignored);
  }
  // The temporary stream closes at the end of the statement, so the content is written out before
  // the next step. A size of 0 still creates the file.
  void Write(const fs::path& path, std::size_t size) {
    std::ofstream(path, std::ios::binary) << std::string(size, 'c');
  }

  fs::path scratch_;
  fs::path previous_;
  std::unique_ptr<Platform> platform_ = CreateSystemPlatform();
};

// Runs the read once and lets the way it ends pick the branch; each branch then checks that the
// case expected that end. A failure type with no branch leaves the body, and GoogleTest reports
// it.
TEST_P(CertificateFileTest, ReadsOnlyAnOrdinaryCertificateFileWithinItsSize) {
  const FileCase& file = GetParam();
  // Only kFull is joined to the scratch folder. kAsIs is passed on just like kRelative, but marks
  // text that is not meant as a path.
  const std::string path =
      file.form == Form::kFull ? (scratch_ / file.path).string() : std::string(file.path);
  try {
    const auto bytes = ReadBoundedCertificateFile(*platform_, path);
    // Stops here if the read should have failed, since the content then has no expected value.
    ASSERT_EQ(file.outcome, Outcome::kReads);
    EXPECT_EQ(bytes, std::vector<std::uint8_t>(file.size, 'c'));
  } catch (const ArgumentFailure& failure) {
    EXPECT_EQ(file.outcome, Outcome::kArgument);
    EXPECT_EQ(failure.parameter_name(), "path");
  } catch (const AccessDeniedFailure&) {
    EXPECT_EQ(file.outcome, Outcome::kAccessDenied);
  } catch (const FileNotFoundFailure&) {
    EXPECT_EQ(file.outcome, Outcome::kNotFound);
  } catch (const InvalidOperationFailure& failure) {
    // The type alone cannot tell a refused file from a refused size, so the message is compared.
    if (file.outcome == Outcome::kNotOrdinary) {
      EXPECT_STREQ(failure.what(),
                   "The certificate enrollment file is not an ordinary local certificate file.");
    } else {
      EXPECT_EQ(file.outcome, Outcome::kInvalidSize);
      EXPECT_STREQ(failure.what(), "The certificate enrollment file has an invalid size.");
    }
  }
}

// A link as the file itself is refused, but a file reached through a linked folder is read, so
// only the last part of the path is judged. The folder has a good extension and is reported as
// denied access, not as an unordinary file. The blank paths use kAsIs because, joined to the
// scratch folder, they would no longer be blank.
INSTANTIATE_TEST_SUITE_P(
    Files, CertificateFileTest,
    ::testing::Values(FileCase{"Full", "x.cer", Outcome::kReads},
                      FileCase{"Relative", "x.cer", Outcome::kReads, Form::kRelative},
                      FileCase{"RelativeWithDots", "real/../x.cer", Outcome::kReads,
                               Form::kRelative},
                      FileCase{"UpperCaseExtension", "x.CER", Outcome::kReads},
                      FileCase{"MixedCaseExtension", "x.Cer", Outcome::kReads},
                      FileCase{"OtherExtensionAfterCer", "x.cer.txt", Outcome::kNotOrdinary},
                      FileCase{"OtherExtension", "x.crt", Outcome::kNotOrdinary},
                      FileCase{"EndsInAPeriod", "x.", Outcome::kNotOrdinary},
                      FileCase{"NoPeriod", "x", Outcome::kNotOrdinary},
                      FileCase{"SymbolicLink", "link.cer", Outcome::kNotOrdinary},
                      FileCase{"InsideALinkedFolder", "linked-folder/inside.cer", Outcome::kReads},
                      FileCase{"Folder", "folder.cer", Outcome::kAccessDenied},
                      FileCase{"Missing", "missing.cer", Outcome::kNotFound},
                      FileCase{"Empty", "empty.cer", Outcome::kInvalidSize},
                      FileCase{"Largest", "largest.cer", Outcome::kReads, Form::kFull, 16384},
                      FileCase{"TooLarge", "too-large.cer", Outcome::kInvalidSize},
                      FileCase{"Blank", "", Outcome::kArgument, Form::kAsIs},
                      FileCase{"WhiteSpace", " \t", Outcome::kArgument, Form::kAsIs}),
    [](const auto& test_case) { return std::string(test_case.param.name); });

}  // namespace
}  // namespace orvel
