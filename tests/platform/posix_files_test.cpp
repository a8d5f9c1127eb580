// What only the stand-in file system does: its folders from the environment, and named pipes.
// The contract suite holds the rest.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>

#include "platform/failure.h"
#include "platform/platform.h"
#include "support/standin_machine.h"

namespace orvel {
namespace {

namespace fs = std::filesystem;

class PosixFilesTest : public ::testing::Test {
 protected:
  test_support::StandInMachine machine_;
  const fs::path scratch_ = machine_.root();
  std::unique_ptr<Platform> platform_ = CreateSystemPlatform();
  FileSystem& files_ = platform_->files();
};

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

TEST_F(PosixFilesTest, OpeningANamedPipeFailsAtOnce) {
  ASSERT_EQ(mkfifo((scratch_ / "pipe.cer").c_str(), 0600), 0);
  EXPECT_THROW(files_.OpenForReading(scratch_ / "pipe.cer"), InputOutputFailure);
}

// With the variable unset, the default root; the scratch machine restores it afterwards.
TEST_F(PosixFilesTest, TheWindowsFolderLiesUnderTheMachineRoot) {
  EXPECT_EQ(files_.WindowsFolder(), scratch_.string() + "/Windows");
  unsetenv("ORVEL_STANDIN_ROOT");
  EXPECT_EQ(files_.WindowsFolder(), "/var/lib/orvel-standin/Windows");
  EXPECT_FALSE(files_.OwnExecutablePath().empty());
}

}  // namespace
}  // namespace orvel
