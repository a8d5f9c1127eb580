/*
 * Tests both ends of the work folder's life against fake files: creation under a new random name,
 * with a check that the result is not a reparse point, and deletion that tolerates certain
 * failures. Creation lets platform failures through, since a run cannot go on without its folder,
 * whereas deletion swallows the expected ones.
 */
#include "flow/work_folder.h"

#include <gtest/gtest.h>

#include <regex>

#include "platform/failure.h"
#include "support/fake_platform.h"

namespace orvel {
namespace {

TEST(CreateTemporaryDirectoryTest, MakesANewlyNamedFolderInTheTemporaryFolder) {
  test_support::FakePlatform platform;
  platform.fake_files.temporary_folder = "/home/ann/tmp";
  const std::string first = CreateTemporaryDirectory(platform);
  const std::string second = CreateTemporaryDirectory(platform);
  EXPECT_NE(first, second);
  EXPECT_TRUE(std::regex_match(first, std::regex("/home/ann/tmp/Orvel-Install-[0-9a-f]{32}")));
  // The fake's first identifier is fixed, which allows an exact comparison: 32 lowercase
  // hexadecimal digits without hyphens.
  EXPECT_EQ(first,
            "/home/ann/tmp/Orvel-Install-0f1e2d3c4b5a497887"
            "96a5b4c3d2e1f0");
  // "Orvel-Install-" has 14 characters and the identifier 32, which makes 46.
  EXPECT_EQ(first.size() - std::string("/home/ann/tmp/").size(), 46u);
  EXPECT_TRUE(platform.log.Contains("folder created: " + first));
}

TEST(CreateTemporaryDirectoryTest, RefusesAFolderThatIsAReparsePoint) {
  test_support::FakePlatform platform;
  // Marks the folder as it is made, so a check done before creation would miss it.
  platform.fake_files.on_create_directories = [&](const std::string& path) {
    platform.fake_files.reparse_points.insert(path);
  };
  try {
    CreateTemporaryDirectory(platform);
    // Reached only when nothing was thrown. The explicit try block is there so that the message
    // can be compared as well as the type.
    FAIL() << "a reparse point was accepted";
  } catch (const InvalidOperationFailure& failure) {
    EXPECT_STREQ(failure.what(), "The temporary installation folder is not safe.");
  }
}

TEST(CreateTemporaryDirectoryTest, PlatformFailuresGoOnUnchanged) {
  test_support::FakePlatform platform;
  platform.fake_files.on_create_directories = [](const std::string&) {
    throw AccessDeniedFailure("Access to the path is denied.");
  };
  EXPECT_THROW(CreateTemporaryDirectory(platform), AccessDeniedFailure);
}

// A missing folder counts as an input/output failure here and is swallowed like a denied access.
// The third hook throws another kind, which must come through so that an unexpected error is not
// hidden.
TEST(TryDeleteTemporaryDirectoryTest, SwallowsInputOutputAndAccessDeniedFailuresOnly) {
  test_support::FakePlatform platform;
  platform.fake_files.on_delete_recursively = [](const std::string&) {
    throw DirectoryNotFoundFailure("gone");
  };
  EXPECT_NO_THROW(TryDeleteTemporaryDirectory(platform, "/tmp/Orvel-Install-x"));
  platform.fake_files.on_delete_recursively = [](const std::string&) {
    throw AccessDeniedFailure("in use");
  };
  EXPECT_NO_THROW(TryDeleteTemporaryDirectory(platform, "/tmp/Orvel-Install-x"));
  platform.fake_files.on_delete_recursively = [](const std::string&) {
    throw InvalidOperationFailure("something else");
  };
  EXPECT_THROW(TryDeleteTemporaryDirectory(platform, "/tmp/Orvel-Install-x"),
               InvalidOperationFailure);
}

// A relative name is joined to the current folder before deletion: "/home/ann" and
// "Orvel-Install-x" give the path in the log.
TEST(TryDeleteTemporaryDirectoryTest, DeletesTheFullFormOfThePath) {
  test_support::FakePlatform platform;
  platform.fake_files.current_folder = "/home/ann";
  TryDeleteTemporaryDirectory(platform, "Orvel-Install-x");
  EXPECT_TRUE(platform.log.Contains("folder deleted: /home/ann/Orvel-Install-x"));
}

}  // namespace
}  // namespace orvel
