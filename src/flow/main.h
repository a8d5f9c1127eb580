// The process entry: the mode choice from the command line.
#pragma once

#include <string>
#include <vector>

#include "platform/platform.h"

namespace orvel {

// The arguments that follow the program path; returns the process exit code.
int Main(Platform& platform, const std::vector<std::string>& arguments);

}  // namespace orvel
