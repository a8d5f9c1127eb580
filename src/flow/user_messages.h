// The text a failure shows the user, and the message box every outcome goes through.
#pragma once

#include <cstdint>
#include <exception>
#include <string>

#include "platform/platform.h"

namespace orvel {

enum class MessageBoxIcon : std::uint32_t {
  kError = 0x10,        // MB_ICONERROR
  kInformation = 0x40,  // MB_ICONINFORMATION
};

// Only the failure itself is examined, never an attached one.
std::string ToUserMessage(const std::exception& failure);

// Shows a box with no owner window and one OK button; returns once it is closed.
void ShowMessage(Platform& platform, const std::string& text, const std::string& caption,
                 MessageBoxIcon icon);

}  // namespace orvel
