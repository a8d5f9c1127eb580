// The Windows backend's test child: the child program beside the test program.
#include "contract/processes_bench.h"
#include "platform/command_line.h"
#include "platform/windows/owned.h"
#include "platform/windows/win32.h"
#include "windows_test_support.h"

namespace orvel::contract {
namespace {

class WindowsProcessesBench final : public ProcessesBench {
 public:
  Command Child(const std::vector<std::string>& steps) override {
    const std::string child = test_support::TestChildPath();
    return {child, BuildWindowsCommandLine(child, steps)};
  }

  bool IsRunning(std::uint32_t id) override {
    // SYNCHRONIZE is the one right that waiting on a process needs. A failed open gives an empty
    // handle, which line by line reads as not running.
    const windows::UniqueHandle process =
        windows::OwnHandle(OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>(id)));
    // An ended process can still be opened while someone holds a handle to it, so the open alone
    // proves nothing. The handle is signalled at exit, and a wait of zero milliseconds times out
    // just while the process still runs.
    return process && WaitForSingleObject(process.get(), 0) == WAIT_TIMEOUT;
  }
};

}  // namespace

std::unique_ptr<ProcessesBench> MakeSystemProcessesBench(Platform&) {
  return std::make_unique<WindowsProcessesBench>();
}

}  // namespace orvel::contract
