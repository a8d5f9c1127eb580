// The ending of a started process together with its tree of descendants.
#pragma once

#include "platform/windows/win32_process.h"

namespace orvel::windows {

// Ends the process and then the rest of its tree. Refused with an InvalidOperationFailure when
// the tree holds the calling process; a process that has ended counts as ended; failures to end
// processes are raised together as one AggregateFailure once all were tried.
void TerminateProcessTree(const Win32Process& process);

}  // namespace orvel::windows
