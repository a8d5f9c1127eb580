// The program's entry: a GUI-subsystem process whose arguments arrive in UTF-16. The main
// thread joins the single-threaded apartment before any of the installer's own code runs.
#include <string>
#include <vector>

#include "flow/main.h"
#include "identity/package_identity.h"
#include "platform/failure.h"
#include "platform/platform.h"
#include "platform/windows/wide_text.h"
#include "platform/windows/win32.h"

int wmain(int argc, wchar_t** argv) {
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
