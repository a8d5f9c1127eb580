// The whole interactive installation, ending with exactly one message box.
#pragma once

#include "platform/platform.h"

namespace orvel {

// 0 after a success box, 1 after an error box.
int RunInteractiveInstaller(Platform& platform);

}  // namespace orvel
