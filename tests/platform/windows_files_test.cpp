// The Win32 file system against real folders, files and links under Wine or Windows.
#include <gtest/gtest.h>

#include "platform/failure.h"
#include "platform/platform.h"

namespace orvel {
namespace {

TEST(WindowsFilesTest, PathRules) {
  const auto platform = CreateSystemPlatform();
  FileSystem& files = platform->files();
  EXPECT_TRUE(files.IsFullyQualified("C:\\x.cer"));
}

}  // namespace
}  // namespace orvel
