// Windowless child processes with their output and error streams on pipes, and the ending of
// a process tree found through a Toolhelp snapshot.
#include <algorithm>
#include <map>
#include <vector>

#include "platform/failure.h"
#include "platform/system_facilities.h"
#include "platform/windows/wide_text.h"
#include "platform/windows/win32_process.h"
#include "platform/windows/windows_failure.h"

namespace orvel::windows {
namespace {

struct Pipe {
  UniqueHandle read;   // the program's end, not inherited
  UniqueHandle write;  // the child's end, inheritable
};

Pipe MakePipe() {
  SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  HANDLE read = nullptr;
  HANDLE write = nullptr;
  if (!CreatePipe(&read, &write, &inheritable, 0)) ThrowPlatformError(GetLastError());
  Pipe pipe{OwnHandle(read), OwnHandle(write)};
  if (!SetHandleInformation(read, HANDLE_FLAG_INHERIT, 0)) ThrowPlatformError(GetLastError());
  return pipe;
}

// The attribute list that limits what the child inherits to the given handles.
class InheritedHandles {
 public:
  explicit InheritedHandles(std::vector<HANDLE> handles) : handles_(std::move(handles)) {
    SIZE_T size = 0;
    InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
    storage_.resize(size);
    list_ = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(storage_.data());
    if (!InitializeProcThreadAttributeList(list_, 1, 0, &size)) {
      ThrowPlatformError(GetLastError());
    }
    if (!UpdateProcThreadAttribute(list_, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, handles_.data(),
                                   handles_.size() * sizeof(HANDLE), nullptr, nullptr)) {
      const DWORD error = GetLastError();
      DeleteProcThreadAttributeList(list_);
      ThrowPlatformError(error);
    }
  }
  InheritedHandles(const InheritedHandles&) = delete;
  InheritedHandles& operator=(const InheritedHandles&) = delete;
  ~InheritedHandles() { DeleteProcThreadAttributeList(list_); }
  LPPROC_THREAD_ATTRIBUTE_LIST get() const { return list_; }

 private:
  std::vector<HANDLE> handles_;
  std::vector<unsigned char> storage_;
  LPPROC_THREAD_ATTRIBUTE_LIST list_ = nullptr;
};

// An inheritable copy of this process's standard input, or none when it has none.
UniqueHandle InheritableInput() {
  const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
  if (input == nullptr || input == INVALID_HANDLE_VALUE) return nullptr;
  HANDLE copy = nullptr;
  if (!DuplicateHandle(GetCurrentProcess(), input, GetCurrentProcess(), &copy, 0, TRUE,
                       DUPLICATE_SAME_ACCESS)) {
    return nullptr;
  }
  return OwnHandle(copy);
}

// When the process was created; 0 when it can't be asked (it has ended, or access is refused).
std::uint64_t CreationTime(DWORD id) {
  const UniqueHandle process = OwnHandle(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, id));
  FILETIME created{}, exited{}, kernel{}, user{};
  if (!process || !GetProcessTimes(process.get(), &created, &exited, &kernel, &user)) return 0;
  return (static_cast<std::uint64_t>(created.dwHighDateTime) << 32) | created.dwLowDateTime;
}

// Every process below the root in a snapshot of the system's processes, parents first. A
// process whose recorded parent id is older than the parent itself is not its child: its parent
// ended before, and the id was given again.
std::vector<DWORD> Descendants(DWORD root) {
  if (root == 0) return {};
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
  std::vector<DWORD> found;
  std::vector<DWORD> pending{root};
  while (!pending.empty()) {
    const DWORD parent = pending.back();
    pending.pop_back();
    const std::uint64_t parent_created = CreationTime(parent);
    const auto [first, last] = children.equal_range(parent);
    for (auto child = first; child != last; ++child) {
      if (child->second == root ||
          std::find(found.begin(), found.end(), child->second) != found.end()) {
        continue;
      }
      const std::uint64_t created = CreationTime(child->second);
      if (parent_created != 0 && created != 0 && created < parent_created) continue;
      found.push_back(child->second);
      pending.push_back(child->second);
    }
  }
  return found;
}

// Ends one process; one that has ended already counts as ended.
void Terminate(HANDLE process) {
  if (TerminateProcess(process, 1)) return;
  const DWORD error = GetLastError();
  if (WaitForSingleObject(process, 0) == WAIT_OBJECT_0) return;
  ThrowPlatformError(error);
}

void TerminateById(DWORD id) {
  const UniqueHandle process = OwnHandle(OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, id));
  if (!process) {
    const DWORD error = GetLastError();
    if (error == ERROR_INVALID_PARAMETER) return;  // no such process any more
    ThrowPlatformError(error);
  }
  Terminate(process.get());
}

class Win32Processes final : public Processes {
 public:
  std::unique_ptr<Process> StartRedirected(const std::string& executable,
                                           const std::string& command_line) override {
    const std::wstring application = ToWidePath(executable);
    std::wstring line = ToWide(command_line);
    Pipe output = MakePipe();
    Pipe error = MakePipe();
    const UniqueHandle input = InheritableInput();
    std::vector<HANDLE> inherited{output.write.get(), error.write.get()};
    if (input) inherited.push_back(input.get());
    const InheritedHandles attributes(inherited);

    STARTUPINFOEXW startup{};
    startup.StartupInfo.cb = sizeof startup;
    startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
    startup.StartupInfo.hStdInput = input.get();
    startup.StartupInfo.hStdOutput = output.write.get();
    startup.StartupInfo.hStdError = error.write.get();
    startup.lpAttributeList = attributes.get();
    PROCESS_INFORMATION started{};
    if (!CreateProcessW(
            application.c_str(), line.data(), nullptr, nullptr, TRUE,
            CREATE_NO_WINDOW | EXTENDED_STARTUPINFO_PRESENT | CREATE_UNICODE_ENVIRONMENT, nullptr,
            nullptr, &startup.StartupInfo, &started)) {
      ThrowPlatformError(GetLastError());
    }
    CloseHandle(started.hThread);
    if (started.hProcess == nullptr) return nullptr;
    // The child holds the writing ends now; ours would keep the pipes open after it ended.
    output.write.reset();
    error.write.reset();
    return std::make_unique<Win32Process>(OwnHandle(started.hProcess), std::move(output.read),
                                          std::move(error.read));
  }

  void TerminateTree(Process& process) override {
    auto* own = dynamic_cast<Win32Process*>(&process);
    if (own == nullptr) throw InvalidOperationFailure("The process was not started here.");
    const DWORD self = GetCurrentProcessId();
    // A tree that cannot be listed still has its root ended; the listing's failure joins the
    // others.
    std::vector<DWORD> descendants;
    std::exception_ptr listing_failure;
    try {
      descendants = Descendants(own->id());
    } catch (const Failure&) {
      listing_failure = std::current_exception();
    }
    if (own->id() == self ||
        std::find(descendants.begin(), descendants.end(), self) != descendants.end()) {
      throw InvalidOperationFailure("The process tree holds the current process.");
    }
    std::vector<std::exception_ptr> failures;
    const auto attempt = [&](auto&& terminate) {
      try {
        terminate();
      } catch (const Failure&) {
        failures.push_back(std::current_exception());
      }
    };
    attempt([&] { Terminate(own->handle()); });
    if (listing_failure) failures.push_back(listing_failure);
    for (const DWORD id : descendants) attempt([&] { TerminateById(id); });
    if (!failures.empty()) throw AggregateFailure(std::move(failures));
  }
};

}  // namespace
}  // namespace orvel::windows

namespace orvel::backend {

std::unique_ptr<Processes> CreateProcesses() { return std::make_unique<windows::Win32Processes>(); }

}  // namespace orvel::backend
