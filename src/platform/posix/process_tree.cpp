#include "platform/posix/process_tree.h"

#include <dirent.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>

#include "platform/failure.h"
#include "platform/posix/file_descriptor.h"
#include "platform/posix/process_failure.h"
#include "platform/posix/process_pidfd.h"

namespace orvel::posix {
namespace {

struct DirectoryCloser {
  void operator()(DIR* directory) const { closedir(directory); }
};

// The parent of a process from /proc/<pid>/stat, or nothing when it has gone.
std::optional<pid_t> ReadParent(const std::string& pid) {
  std::ifstream stat("/proc/" + pid + "/stat");
  std::string line;
  // The process may have ended since its directory was listed; the caller then leaves it out of
  // the map.
  if (!std::getline(stat, line)) return std::nullopt;
  // The command name in parentheses may hold anything; the fields follow its last ')'.
  const std::size_t name_end = line.rfind(')');
  if (name_end == std::string::npos) return std::nullopt;
  // From "42 (a) b) S 7 1" this leaves " S 7 1", so the state is S and the parent is 7.
  std::istringstream fields(line.substr(name_end + 1));
  char state = 0;
  pid_t parent = 0;
  if (!(fields >> state >> parent)) return std::nullopt;
  return parent;
}

// Keyed by parent, so that one pass over /proc serves the whole walk, however deep the tree is.
// Only directory names made wholly of digits are processes.
std::multimap<pid_t, pid_t> ReadChildrenByParent() {
  const std::unique_ptr<DIR, DirectoryCloser> proc(opendir("/proc"));
  if (!proc) throw ProcessFailure(errno, "/proc");
  std::multimap<pid_t, pid_t> children;
  while (const dirent* entry = readdir(proc.get())) {
    const std::string name = entry->d_name;
    const bool is_process = !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
      return c >= '0' && c <= '9';
    });
    if (!is_process) continue;
    if (const auto parent = ReadParent(name)) {
      children.emplace(*parent, static_cast<pid_t>(std::strtol(name.c_str(), nullptr, 10)));
    }
  }
  return children;
}

std::string EndingWhat(pid_t pid) { return "ending process " + std::to_string(pid); }

// Records a failure instead of throwing it, so that the caller goes on to the remaining processes.
void Kill(int pidfd, pid_t pid, std::vector<std::exception_ptr>& failures) {
  // ESRCH: the process has already ended, which is what was asked.
  if (SendSignal(pidfd, SIGKILL) != 0 && errno != ESRCH) {
    failures.push_back(std::make_exception_ptr(ProcessFailure(errno, EndingWhat(pid))));
  }
}

}  // namespace

// The vector of parents serves as a stack: each child found goes into the result and is then
// looked up as a parent itself. If 5 is a child of 1 and 9 a child of 5, root 1 gives 5 and 9; the
// root itself is not in the result.
std::vector<pid_t> FindDescendants(pid_t root) {
  const std::multimap<pid_t, pid_t> children = ReadChildrenByParent();
  std::vector<pid_t> found;
  std::vector<pid_t> parents = {root};
  while (!parents.empty()) {
    const pid_t parent = parents.back();
    parents.pop_back();
    const auto [first, last] = children.equal_range(parent);
    for (auto child = first; child != last; ++child) {
      found.push_back(child->second);
      parents.push_back(child->second);
    }
  }
  return found;
}

void TerminateProcessTree(pid_t root, int root_pidfd) {
  const pid_t self = getpid();
  std::vector<std::exception_ptr> failures;
  std::vector<pid_t> descendants;
  // No scan is needed when the root is the caller, since the check below refuses that case anyway.
  if (root != self) {
    // Without /proc the descendants stay unknown, but the root is still ended.
    try {
      descendants = FindDescendants(root);
    } catch (const Failure&) {
      failures.push_back(std::current_exception());
    }
  }
  // This must come before the first signal, so that a refusal leaves every process of the tree
  // running.
  if (root == self ||
      std::find(descendants.begin(), descendants.end(), self) != descendants.end()) {
    throw InvalidOperationFailure("The process tree holds the calling process.");
  }
  // A handle on each descendant first, so that a reused pid is never signalled.
  std::vector<std::pair<pid_t, Descriptor>> handles;
  for (const pid_t pid : descendants) {
    Descriptor handle(OpenPidfd(pid));
    if (handle.valid()) {
      handles.emplace_back(pid, std::move(handle));
    } else if (errno != ESRCH) {
      // Any error but ESRCH leaves a descendant that may still run and has no handle to signal it
      // by, so it is reported at the end.
      failures.push_back(std::make_exception_ptr(ProcessFailure(errno, EndingWhat(pid))));
    }
  }
  Kill(root_pidfd, root, failures);
  for (const auto& [pid, handle] : handles) Kill(handle.get(), pid, failures);
  if (!failures.empty()) {
    throw AggregateFailure("Not all processes in the process tree could be terminated.",
                           std::move(failures));
  }
}

}  // namespace orvel::posix
