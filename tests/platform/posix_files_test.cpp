// What only the stand-in file system does: its folders from the environment, and named pipes.
// The contract suite holds the rest.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>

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

  std::unique_ptr<Platform> platform_ = CreateSystemPlatform();
  FileSystem& files_ = platform_->files();
  fs::path scratch_;
};

TEST_F(PosixFilesTest, TemporaryFolderFollowsTmpdirInFullForm) {
  const char* saved = std::getenv("TMPDIR");
  setenv("TMPDIR", (scratch_.string() + "/./t/../tmp").c_str(), 1);
  EXPECT_EQ(files_.TemporaryFolder(), scratch_.string() + "/tmp");
  setenv("TMPDIR", "", 1);
  EXPECT_EQ(files_.TemporaryFolder(), "/tmp");
  if (saved != nullptr) {
    setenv("TMPDIR", saved, 1);
  } else {
    unsetenv("TMPDIR");
  }
}

TEST_F(PosixFilesTest, OpeningANamedPipeFailsAtOnce) {
  ASSERT_EQ(mkfifo((scratch_ / "pipe.cer").c_str(), 0600), 0);
  EXPECT_THROW(files_.OpenForReading(scratch_ / "pipe.cer"), InputOutputFailure);
}

TEST_F(PosixFilesTest, TheWindowsFolderLiesUnderTheMachineRoot) {
  setenv("ORVEL_STANDIN_ROOT", scratch_.c_str(), 1);
  EXPECT_EQ(files_.WindowsFolder(), scratch_.string() + "/Windows");
  unsetenv("ORVEL_STANDIN_ROOT");
  EXPECT_EQ(files_.WindowsFolder(), "/var/lib/orvel-standin/Windows");
  EXPECT_FALSE(files_.OwnExecutablePath().empty());
}

}  // namespace
}  // namespace orvel
