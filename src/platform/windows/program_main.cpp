// The program's entry: a GUI-subsystem process whose arguments arrive in UTF-16. Before any of
// the installer's own code runs, the DLL search leaves out the program's folder, an abnormal
// end is made silent, and the main thread joins the single-threaded apartment.
#include <csignal>
#include <cstdlib>
#include <exception>
#include <string>
#include <vector>

#include "flow/main.h"
#include "identity/package_identity.h"
#include "platform/failure.h"
#include "platform/platform.h"
#include "platform/windows/wide_text.h"
#include "platform/windows/win32.h"

namespace {

// The code of an abnormal end, as the C runtime's own abort gives it: none of the program's
// codes, so a parent counts the child as failed.
constexpr UINT kAbnormalEndCode = 3;

// Ends the process at once. The C runtime would show its runtime-error box first, which a
// hidden elevated child would hold open while its parent waits.
[[noreturn]] void EndAbnormally() {
  TerminateProcess(GetCurrentProcess(), kAbnormalEndCode);
  std::_Exit(static_cast<int>(kAbnormalEndCode));
}

void EndOnAbort(int) { EndAbnormally(); }

}  // namespace

int wmain(int argc, wchar_t** argv) {
  // The program runs from the user's Downloads folder: a DLL that lies there must never load,
  // so every DLL that is not imported comes from System32 alone. Windows 10 and 11, the
  // systems of the manifest, all have this call.
  if (!SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32)) return orvel::kExitFailure;
  // No box of Windows (crash dialog, critical errors) nor of the C runtime (abort's message)
  // when the program ends abnormally; std::terminate ends it at once.
  SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
  _set_error_mode(_OUT_TO_STDERR);
  std::signal(SIGABRT, EndOnAbort);
  std::set_terminate(EndAbnormally);

  std::vector<std::string> arguments;
  try {
    for (int i = 1; i < argc; ++i) arguments.push_back(orvel::windows::ToUtf8(argv[i]));
  } catch (const orvel::ArgumentFailure&) {
    return orvel::kExitFailure;  // an argument that is no text is no command line we know
  }
  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  const auto platform = orvel::CreateSystemPlatform();
  return orvel::Main(*platform, arguments);
}
