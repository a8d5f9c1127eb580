// A tree that runs in a job of the program's (PowerShell's) is ended through the job, which
// holds every process started in it, whether its parent still runs or not. Any other tree (the
// elevated child's) is walked by parents in a snapshot of the system's processes; each process
// is opened as it is found and held from then on, so that no id can have passed to another
// process by the time it is ended.
#include "platform/windows/process_tree.h"

#include <cstdint>
#include <exception>
#include <map>
#include <vector>

#include "platform/failure.h"
#include "platform/windows/owned.h"
#include "platform/windows/windows_failure.h"

namespace orvel::windows {
namespace {

using Failures = std::vector<std::exception_ptr>;

// Runs the action; a failure of it joins the others instead of stopping the rest.
template <typename Action>
void Attempt(Failures& failures, Action&& action) {
  try {
    action();
  } catch (const Failure&) {
    failures.push_back(std::current_exception());
  }
}

// Ends one process; one that has ended already counts as ended.
void Terminate(HANDLE process) {
  if (TerminateProcess(process, 1)) return;
  const DWORD error = GetLastError();
  if (WaitForSingleObject(process, 0) == WAIT_OBJECT_0) return;
  ThrowPlatformError(error);
}

[[noreturn]] void RefuseTreeOfCaller() {
  throw InvalidOperationFailure("The process tree holds the current process.");
}

std::uint64_t Ticks(const FILETIME& time) {
  return (static_cast<std::uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
}

std::uint64_t CreationTime(HANDLE process) {
  FILETIME created{}, exited{}, kernel{}, user{};
  if (!GetProcessTimes(process, &created, &exited, &kernel, &user)) {
    ThrowPlatformError(GetLastError());
  }
  return Ticks(created);
}

struct HeldProcess {
  DWORD id;
  UniqueHandle handle;
};

// The process of the id, held with the right to end it where that is granted, else only to
// look at it (ending it then fails with the refusal). Null when no process has the id any more.
UniqueHandle OpenToEnd(DWORD id) {
  constexpr DWORD kLook = PROCESS_QUERY_LIMITED_INFORMATION | SYNCHRONIZE;
  HANDLE process = OpenProcess(kLook | PROCESS_TERMINATE, FALSE, id);
  if (process == nullptr && GetLastError() == ERROR_ACCESS_DENIED) {
    process = OpenProcess(kLook, FALSE, id);
  }
  if (process != nullptr) return OwnHandle(process);
  const DWORD error = GetLastError();
  if (error == ERROR_INVALID_PARAMETER) return nullptr;
  ThrowPlatformError(error);
}

// Every process below the root that a snapshot records, parents first, each held. A failure to
// look at one process joins the failures and leaves out its part of the tree.
std::vector<HeldProcess> HeldDescendants(const Win32Process& root, Failures& failures) {
  // The snapshot records each process with its parent's id at its creation. A recorded child
  // older than the parent had another parent of that id; a process younger than the snapshot
  // has taken the id of one that ended after it.
  FILETIME now{};
  GetSystemTimeAsFileTime(&now);
  const std::uint64_t snapshot_time = Ticks(now);
  const UniqueHandle snapshot = OwnHandle(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
  if (!snapshot) ThrowPlatformError(GetLastError());
  std::multimap<DWORD, DWORD> children;
  PROCESSENTRY32W entry{};
  entry.dwSize = sizeof entry;
  for (BOOL more = Process32FirstW(snapshot.get(), &entry); more;
       more = Process32NextW(snapshot.get(), &entry)) {
    if (entry.th32ProcessID != 0 && entry.th32ProcessID != entry.th32ParentProcessID) {
      children.emplace(entry.th32ParentProcessID, entry.th32ProcessID);
    }
  }

  std::vector<HeldProcess> found;
  std::vector<std::pair<DWORD, std::uint64_t>> pending{{root.id(), CreationTime(root.handle())}};
  const auto known = [&](DWORD id) {
    if (id == root.id()) return true;
    for (const HeldProcess& held : found) {
      if (held.id == id) return true;
    }
    return false;
  };
  while (!pending.empty()) {
    const auto [parent, parent_created] = pending.back();
    pending.pop_back();
    const auto [first, last] = children.equal_range(parent);
    for (auto child = first; child != last; ++child) {
      const DWORD id = child->second;
      if (known(id)) continue;
      Attempt(failures, [&] {
        UniqueHandle process = OpenToEnd(id);
        if (!process) return;  // ended since the snapshot
        const std::uint64_t created = CreationTime(process.get());
        if (created < parent_created || created > snapshot_time) return;
        found.push_back({id, std::move(process)});
        pending.emplace_back(id, created);
      });
    }
  }
  return found;
}

void TerminateJobTree(const Win32Process& root) {
  BOOL caller_in_job = FALSE;
  if (!IsProcessInJob(GetCurrentProcess(), root.job(), &caller_in_job)) {
    ThrowPlatformError(GetLastError());
  }
  if (caller_in_job || root.id() == GetCurrentProcessId()) RefuseTreeOfCaller();
  Failures failures;
  Attempt(failures, [&] { Terminate(root.handle()); });
  Attempt(failures, [&] {
    if (!TerminateJobObject(root.job(), 1)) ThrowPlatformError(GetLastError());
  });
  if (!failures.empty()) throw AggregateFailure(std::move(failures));
}

void TerminateWalkedTree(const Win32Process& root) {
  const DWORD self = GetCurrentProcessId();
  if (root.id() == self) RefuseTreeOfCaller();
  // A tree that cannot be listed still has its root ended; the listing's failures join the
  // others.
  Failures listing_failures;
  std::vector<HeldProcess> descendants;
  Attempt(listing_failures, [&] { descendants = HeldDescendants(root, listing_failures); });
  for (const HeldProcess& descendant : descendants) {
    if (descendant.id == self) RefuseTreeOfCaller();
  }
  Failures failures;
  Attempt(failures, [&] { Terminate(root.handle()); });
  failures.insert(failures.end(), listing_failures.begin(), listing_failures.end());
  for (const HeldProcess& descendant : descendants) {
    Attempt(failures, [&] { Terminate(descendant.handle.get()); });
  }
  if (!failures.empty()) throw AggregateFailure(std::move(failures));
}

}  // namespace

void TerminateProcessTree(const Win32Process& process) {
  if (process.job() != nullptr) {
    TerminateJobTree(process);
  } else {
    TerminateWalkedTree(process);
  }
}

}  // namespace orvel::windows
