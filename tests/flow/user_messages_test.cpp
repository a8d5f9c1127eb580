/*
 * Checks how a caught failure becomes the text a user reads, and how that text is put in a message
 * box. Each case builds an exception, which is thrown and passed to ToUserMessage through its base
 * class, so the choice rests on the exception's real type, its code and its message. Connection
 * failures, HTTP timeouts and a declined prompt get fixed texts, a blank message gets a general
 * one, and the other cases keep their own message.
 */
#include "flow/user_messages.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "platform/failure.h"
#include "support/fake_platform.h"

namespace orvel {
namespace {

const char kConnectionText[] =
    "The verified Orvel server could not be reached. Check the internet connection and try "
    "again.";
const char kHttpTimeoutText[] =
    "The Orvel download timed out. Check the internet connection and try again.";
const char kDeclinedText[] =
    "Windows administrator approval was canceled. It is needed once to trust this "
    "private-development publisher.";
// Expected for an empty message and for one made of white space alone, including a line break or a
// no-break space.
const char kBlankText[] = "An unexpected installation error occurred.";

struct MessageCase {
  std::string name;
  // A factory and not a finished exception, so each test makes its own when it runs.
  std::function<std::exception_ptr()> failure;
  std::string shown;
};

// gtest finds this through the argument's namespace and prints the case's name in its reports.
void PrintTo(const MessageCase& test, std::ostream* out) { *out << test.name; }

class ToUserMessageTest : public ::testing::TestWithParam<MessageCase> {};

TEST_P(ToUserMessageTest, ChoosesTheTextTheUserReads) {
  try {
    // Throwing and catching by reference keeps the derived type behind `std::exception`, which the
    // choice of text depends on.
    std::rethrow_exception(GetParam().failure());
  } catch (const std::exception& failure) {
    EXPECT_EQ(ToUserMessage(failure), GetParam().shown);
  }
}

// Arguments are taken by value, so a string literal arrives as a pointer, and the lambda copies
// that pointer. This holds because literals live as long as the program.
template <typename Kind, typename... Args>
std::function<std::exception_ptr()> Make(Args... args) {
  return [=] { return std::make_exception_ptr(Kind(args...)); };
}

// Neighbouring rows mark the limits of each rule. Code 1223 gives the declined text even with a
// blank message, while code 5 of the same type keeps its own; a plain TimeoutFailure keeps its
// message, unlike the HTTP one.
INSTANTIATE_TEST_SUITE_P(
    Failures, ToUserMessageTest,
    ::testing::Values(
        MessageCase{"ConnectionWithoutMessage", Make<ConnectionFailure>(""), kConnectionText},
        MessageCase{"ConnectionWithMessage", Make<ConnectionFailure>("Could not resolve host"),
                    kConnectionText},
        MessageCase{"HttpTimeout", Make<HttpTimeoutFailure>("Operation timed out"),
                    kHttpTimeoutText},
        MessageCase{"PowerShellTimeout",
                    Make<TimeoutFailure>("Windows did not finish the installation in time."),
                    "Windows did not finish the installation in time."},
        MessageCase{"DeclinedPrompt", Make<PlatformFailure>(1223, "The operation was canceled."),
                    kDeclinedText},
        MessageCase{"DeclinedPromptWithoutMessage", Make<PlatformFailure>(1223, " "),
                    kDeclinedText},
        MessageCase{"AccessDeniedCode", Make<PlatformFailure>(5, "Access is denied."),
                    "Access is denied."},
        MessageCase{"OwnText",
                    Make<InvalidOperationFailure>("The update manifest has no Orvel package."),
                    "The update manifest has no Orvel package."},
        MessageCase{"EmptyMessage", Make<InvalidOperationFailure>(""), kBlankText},
        MessageCase{"ThreeSpaces", Make<InputOutputFailure>("   "), kBlankText},
        MessageCase{"LineBreakAlone", Make<XmlFailure>("\n"), kBlankText},
        MessageCase{"NoBreakSpaceAlone", Make<CryptographicFailure>("\xc2\xa0"), kBlankText},
        // Not UTF-8, so no white space: the message stands as it is.
        MessageCase{"OverlongSpaceAlone", Make<CryptographicFailure>("\xc0\xa0"), "\xc0\xa0"},
        MessageCase{"DeclinedPromptAttachedToAnother",
                    [] {
                      // The declined prompt is attached to an outer failure. The outer message is
                      // shown, so attached causes are not searched.
                      return std::make_exception_ptr(InvalidOperationFailure(
                          "Outer text.",
                          std::make_exception_ptr(PlatformFailure(1223, "canceled"))));
                    },
                    "Outer text."},
        MessageCase{"AggregateHoldingAConnectionFailure",
                    [] {
                      // A connection failure held in an aggregate does not bring up the connection
                      // text either; the aggregate's own message is shown.
                      return std::make_exception_ptr(
                          AggregateFailure({std::make_exception_ptr(ConnectionFailure("x"))}));
                    },
                    "One or more errors occurred."},
        MessageCase{"StandardException",
                    [] { return std::make_exception_ptr(std::runtime_error("boom")); }, "boom"}),
    [](const auto& test) { return test.param.name; });

// An owner of 0 means no parent window. The styles 0x10 and 0x40 are the Windows error and
// information icons, with no further flags; a plain OK button is the zero value.
TEST(ShowMessageTest, ShowsAnOwnerlessBoxWithTheIconAsItsWholeStyle) {
  test_support::FakePlatform platform;
  ShowMessage(platform, "text", "Caption", MessageBoxIcon::kError);
  ShowMessage(platform, "done", "Other caption", MessageBoxIcon::kInformation);
  const auto& boxes = platform.fake_user_interface.boxes;
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].owner_window, 0u);
  EXPECT_EQ(boxes[0].text, "text");
  EXPECT_EQ(boxes[0].caption, "Caption");
  EXPECT_EQ(boxes[0].style, 0x10u);
  EXPECT_EQ(boxes[1].style, 0x40u);
}

}  // namespace
}  // namespace orvel
