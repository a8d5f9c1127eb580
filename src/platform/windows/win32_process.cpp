#include "platform/windows/win32_process.h"

#include <algorithm>

#include "platform/failure.h"
#include "platform/windows/pipe_reader.h"
#include "platform/windows/windows_failure.h"

namespace orvel::windows {
namespace {

// The pipe is moved out to its reader, so each stream can be read once; an empty handle means a
// second call or no redirection.
std::unique_ptr<StreamReader> StartReader(UniqueHandle& pipe) {
  if (!pipe) throw InvalidOperationFailure("The stream is not redirected or is read already.");
  return StartPipeReader(std::move(pipe));
}

}  // namespace

Win32Process::Win32Process(UniqueHandle process, UniqueHandle output, UniqueHandle error,
                           UniqueHandle job)
    : process_(std::move(process)),
      id_(GetProcessId(process_.get())),
      output_(std::move(output)),
      error_(std::move(error)),
      job_(std::move(job)) {}

// A negative timeout becomes 0, a mere poll.
bool Win32Process::WaitForExit(std::chrono::milliseconds timeout) {
  // INFINITE is never asked for: every wait has its bound.
  const auto bounded = std::clamp<std::chrono::milliseconds::rep>(timeout.count(), 0, INFINITE - 1);
  switch (WaitForSingleObject(process_.get(), static_cast<DWORD>(bounded))) {
    case WAIT_OBJECT_0:
      return true;
    case WAIT_TIMEOUT:
      return false;
    default:
      ThrowPlatformError(GetLastError());
  }
}

bool Win32Process::HasExited() { return WaitForExit(std::chrono::milliseconds(0)); }

// For a running process Windows would report 259, which a program may also return itself, hence
// the check first.
std::int32_t Win32Process::ExitCode() {
  if (!HasExited()) throw InvalidOperationFailure("The process has not exited.");
  DWORD code = 0;
  if (!GetExitCodeProcess(process_.get(), &code)) ThrowPlatformError(GetLastError());
  return static_cast<std::int32_t>(code);
}

std::unique_ptr<StreamReader> Win32Process::ReadOutputToEnd() { return StartReader(output_); }
std::unique_ptr<StreamReader> Win32Process::ReadErrorToEnd() { return StartReader(error_); }

}  // namespace orvel::windows
