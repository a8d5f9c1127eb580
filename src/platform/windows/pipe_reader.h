// A reader of one pipe to its end on a thread of its own.
#pragma once

#include <memory>

#include "platform/processes.h"
#include "platform/windows/owned.h"

namespace orvel::windows {

// Takes the program's end of the pipe. Releasing the reader before the pipe's writers closed
// cancels the pending read and closes that end.
std::unique_ptr<StreamReader> StartPipeReader(UniqueHandle pipe);

}  // namespace orvel::windows
