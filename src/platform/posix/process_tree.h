// Ending a process together with its tree of descendants, found through /proc.
#pragma once

#include <sys/types.h>

#include <vector>

namespace orvel::posix {

// The processes whose chain of parents leads to the root, as /proc shows them now.
std::vector<pid_t> FindDescendants(pid_t root);

// Refuses with an InvalidOperationFailure when the tree holds the calling process. Otherwise
// collects the descendants first, then sends SIGKILL to the root (through its pidfd) and then
// to each descendant. A process that has already ended counts as ended; the failures to end
// the others are raised together as one AggregateFailure once all were tried.
void TerminateProcessTree(pid_t root, int root_pidfd);

}  // namespace orvel::posix
