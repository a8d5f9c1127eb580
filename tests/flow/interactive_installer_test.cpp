/*
 * Runs the interactive installer on a fake platform with little or nothing scripted, so that each
 * run fails at or soon after the making of its work folder. The hooks on folder creation choose
 * the point of failure, and the event log and recorded boxes show what followed. Together the
 * tests fix one rule: a folder is deleted only after it was made and accepted, and then after the
 * failure box.
 */
#include "flow/interactive_installer.h"

#include <gtest/gtest.h>

#include "platform/failure.h"
#include "support/fake_platform.h"

namespace orvel {
namespace {

TEST(InteractiveInstallerTest, AFailedWorkFolderEndsInTheFailureBoxAndDeletesNothing) {
  test_support::FakePlatform platform;
  platform.fake_files.on_create_directories = [](const std::string&) {
    throw AccessDeniedFailure("Access to the path '/tmp/Orvel-Install-x' is denied.");
  };
  EXPECT_EQ(RunInteractiveInstaller(platform), 1);
  ASSERT_EQ(platform.fake_user_interface.boxes.size(), 1u);
  const auto& box = platform.fake_user_interface.boxes[0];
  EXPECT_EQ(box.caption, "Orvel installation failed");
  EXPECT_EQ(box.text,
            "Orvel was not installed.\n\nAccess to the path '/tmp/Orvel-Install-x' is denied.");
  EXPECT_EQ(box.style, 0x10u);
  // `rfind` with position 0 matches at the start alone, so 0 means that the event begins with the
  // prefix.
  for (const auto& event : platform.log.events()) EXPECT_NE(event.rfind("folder deleted", 0), 0u);
}

TEST(InteractiveInstallerTest, AnUnsafeWorkFolderIsNeitherUsedNorDeleted) {
  test_support::FakePlatform platform;
  // The path is marked during its own creation, so the check made after that step finds a reparse
  // point.
  platform.fake_files.on_create_directories = [&](const std::string& path) {
    platform.fake_files.reparse_points.insert(path);
  };
  EXPECT_EQ(RunInteractiveInstaller(platform), 1);
  ASSERT_EQ(platform.fake_user_interface.boxes.size(), 1u);
  EXPECT_EQ(platform.fake_user_interface.boxes[0].text,
            "Orvel was not installed.\n\nThe temporary installation folder is not safe.");
  EXPECT_EQ(platform.log.events().size(), 2u);  // the folder made, then the box
}

TEST(InteractiveInstallerTest, AFailureAfterTheWorkFolderDeletesItOnceTheBoxIsClosed) {
  // Folder creation works here and no server is scripted, so the failure comes from a later step.
  test_support::FakePlatform platform;
  EXPECT_EQ(RunInteractiveInstaller(platform), 1);
  ASSERT_EQ(platform.fake_user_interface.boxes.size(), 1u);
  EXPECT_EQ(platform.fake_user_interface.boxes[0].caption, "Orvel installation failed");
  const auto& events = platform.log.events();
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events.back().rfind("folder deleted: /tmp/Orvel-Install-", 0), 0u);
  EXPECT_EQ(events[events.size() - 2], "box shown: Orvel installation failed");
}

}  // namespace
}  // namespace orvel
