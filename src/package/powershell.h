// The one runner of Windows PowerShell commands.
#pragma once

#include <chrono>
#include <string>
#include <string_view>

#include "platform/platform.h"

namespace orvel {

// Runs the command in a windowless powershell.exe and returns what it wrote to its output
// stream, unchanged.
std::string RunPowerShell(Platform& platform, std::string_view command,
                          std::chrono::milliseconds timeout);

// The text to write between two apostrophes so that PowerShell reads the value back exactly.
std::string EscapePowerShellLiteral(std::string_view value);

}  // namespace orvel
