// The stand-in message box records every box as one JSON line under the machine root.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/platform.h"

namespace orvel {
namespace {

TEST(PosixMessageBoxTest, AppendsOneJsonLinePerBox) {
  char pattern[] = "/tmp/orvel-box-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  setenv("ORVEL_STANDIN_ROOT", pattern, 1);
  const auto platform = CreateSystemPlatform();
  ::testing::internal::CaptureStdout();
  platform->user_interface().MessageBox(0, "Line \"one\"\n\ttwo\\", "Caption", 0x40);
  platform->user_interface().MessageBox(0, "second", "Other", 0x10);
  const std::string shown = ::testing::internal::GetCapturedStdout();
  unsetenv("ORVEL_STANDIN_ROOT");

  std::ifstream log(std::string(pattern) + "/Logs/MessageBoxes.jsonl");
  std::stringstream content;
  content << log.rdbuf();
  EXPECT_EQ(
      content.str(),
      "{\"caption\": \"Caption\", \"text\": \"Line \\\"one\\\"\\n\\ttwo\\\\\", \"style\": 64}\n"
      "{\"caption\": \"Other\", \"text\": \"second\", \"style\": 16}\n");
  EXPECT_NE(shown.find("Caption"), std::string::npos);
  EXPECT_NE(shown.find("Line \"one\""), std::string::npos);
  std::filesystem::remove_all(pattern);
}

}  // namespace
}  // namespace orvel
