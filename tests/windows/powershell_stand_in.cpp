// Stands in for Windows PowerShell in the end-to-end runs under Wine, which has none. It tells
// the installer's three commands apart by their text, appends each command line to the file
// named by ORVEL_STAND_IN_LOG, and answers as the environment says:
//   ORVEL_STAND_IN_INSTALLED_VERSION  printed for the installed-version query (none: nothing)
//   ORVEL_STAND_IN_INSTALL_EXIT       exit code of the package installation (none: 0)
//   ORVEL_STAND_IN_INCOMPLETE         steps the integration script reports as left undone
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

std::string Variable(const char* name) {
  const char* value = std::getenv(name);
  return value == nullptr ? "" : value;
}

}  // namespace

int main() {
  const std::wstring wide = GetCommandLineW();
  const std::string line(wide.begin(), wide.end());  // the commands are ASCII
  if (const std::string log = Variable("ORVEL_STAND_IN_LOG"); !log.empty()) {
    if (FILE* file = std::fopen(log.c_str(), "a")) {
      std::fprintf(file, "%s\n", line.c_str());
      std::fclose(file);
    }
  }
  if (line.find("Add-AppxPackage") != std::string::npos) {
    const std::string code = Variable("ORVEL_STAND_IN_INSTALL_EXIT");
    return code.empty() ? 0 : std::atoi(code.c_str());
  }
  if (line.find("WScript.Shell") != std::string::npos) {
    const std::string incomplete = Variable("ORVEL_STAND_IN_INCOMPLETE");
    if (!incomplete.empty()) std::printf("ORVEL-INCOMPLETE:%s\n", incomplete.c_str());
    return 0;
  }
  if (line.find("Get-AppxPackage") != std::string::npos) {
    std::printf("%s\n", Variable("ORVEL_STAND_IN_INSTALLED_VERSION").c_str());
  }
  return 0;
}
