// The stand-in message box records every box as one JSON line under the machine root.
#include <gtest/gtest.h>

#include "platform/platform.h"
#include "support/standin_machine.h"

namespace orvel {
namespace {

TEST(PosixMessageBoxTest, AppendsOneJsonLinePerBox) {
  const test_support::StandInMachine machine;
  const auto platform = CreateSystemPlatform();
  ::testing::internal::CaptureStdout();
  platform->user_interface().MessageBox(0, "Line \"one\"\n\ttwo\\", "Caption", 0x40);
  platform->user_interface().MessageBox(0, "second", "Other", 0x10);
  const std::string shown = ::testing::internal::GetCapturedStdout();

  EXPECT_EQ(
      machine.Read("Logs/MessageBoxes.jsonl"),
      "{\"caption\": \"Caption\", \"text\": \"Line \\\"one\\\"\\n\\ttwo\\\\\", \"style\": 64}\n"
      "{\"caption\": \"Other\", \"text\": \"second\", \"style\": 16}\n");
  EXPECT_NE(shown.find("Caption"), std::string::npos);
  EXPECT_NE(shown.find("Line \"one\""), std::string::npos);
}

}  // namespace
}  // namespace orvel
