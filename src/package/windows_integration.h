// The Windows integration step: icon, shortcuts, old startup entry, and opening the application.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/platform.h"

namespace orvel {

extern const std::string_view kIntegrationScriptTemplate;

// Runs the integration script; the steps it left undone, or nothing when every step was done.
std::optional<std::string> TryConfigureWindowsIntegrationAndOpen(Platform& platform);

// The sentence that a success box appends for the note; empty when there is none.
std::string DescribeIntegrationNote(const std::optional<std::string>& note);

}  // namespace orvel
