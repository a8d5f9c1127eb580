// Windowless child processes with their output and error streams on pipes, each in a job of
// its own that holds whatever it starts, so that its tree can be ended whole.
#include <vector>

#include "platform/failure.h"
#include "platform/system_facilities.h"
#include "platform/windows/process_tree.h"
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
    // The job does not end its processes when its handle closes: what PowerShell leaves
    // running for the user outlives the program.
    UniqueHandle job = OwnHandle(CreateJobObjectW(nullptr, nullptr));
    if (!job) ThrowPlatformError(GetLastError());
    // Started suspended, so that it is in the job before it can start anything itself. It
    // keeps the system's error mode, not the program's.
    PROCESS_INFORMATION started{};
    if (!CreateProcessW(application.c_str(), line.data(), nullptr, nullptr, TRUE,
                        CREATE_NO_WINDOW | CREATE_SUSPENDED | CREATE_DEFAULT_ERROR_MODE |
                            EXTENDED_STARTUPINFO_PRESENT | CREATE_UNICODE_ENVIRONMENT,
                        nullptr, nullptr, &startup.StartupInfo, &started)) {
      ThrowPlatformError(GetLastError());
    }
    const UniqueHandle thread = OwnHandle(started.hThread);
    if (started.hProcess == nullptr) return nullptr;
    UniqueHandle process = OwnHandle(started.hProcess);
    if (!AssignProcessToJobObject(job.get(), process.get()) ||
        ResumeThread(thread.get()) == static_cast<DWORD>(-1)) {
      const DWORD failure = GetLastError();
      TerminateProcess(process.get(), 1);
      ThrowPlatformError(failure);
    }
    // The child holds the writing ends now; ours would keep the pipes open after it ended.
    output.write.reset();
    error.write.reset();
    return std::make_unique<Win32Process>(std::move(process), std::move(output.read),
                                          std::move(error.read), std::move(job));
  }

  void TerminateTree(Process& process) override {
    auto* own = dynamic_cast<Win32Process*>(&process);
    if (own == nullptr) throw InvalidOperationFailure("The process was not started here.");
    TerminateProcessTree(*own);
  }
};

}  // namespace
}  // namespace orvel::windows

namespace orvel::backend {

std::unique_ptr<Processes> CreateProcesses() { return std::make_unique<windows::Win32Processes>(); }

}  // namespace orvel::backend
