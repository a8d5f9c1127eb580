/*
 * Maps a failure to user text by testing for known types first and falling back to its own
 * message, and puts finished texts on screen.
 */
#include "flow/user_messages.h"

#include <typeinfo>

#include "platform/failure.h"
#include "platform/text.h"

namespace orvel {

std::string ToUserMessage(const std::exception& failure) {
  if (dynamic_cast<const ConnectionFailure*>(&failure) != nullptr) {
    return "The verified Orvel server could not be reached. Check the internet connection and "
           "try again.";
  }
  // Matches this exact type only, unlike the casts around it; a type derived from it falls through
  // to its own message.
  if (typeid(failure) == typeid(HttpTimeoutFailure)) {
    return "The Orvel download timed out. Check the internet connection and try again.";
  }
  // Other platform error codes also fall through, so only a declined approval gets this wording.
  if (const auto* platform = dynamic_cast<const PlatformFailure*>(&failure);
      platform != nullptr && platform->error_code() == kErrorCancelled) {
    return "Windows administrator approval was canceled. It is needed once to trust this "
           "private-development publisher.";
  }
  const std::string message = failure.what();
  if (IsBlank(message)) return "An unexpected installation error occurred.";
  return message;
}

void ShowMessage(Platform& platform, const std::string& text, const std::string& caption,
                 MessageBoxIcon icon) {
  platform.user_interface().MessageBox(0, text, caption, static_cast<std::uint32_t>(icon));
}

}  // namespace orvel
