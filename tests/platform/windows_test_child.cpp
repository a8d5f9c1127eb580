// A small child for the process tests. Its arguments are steps, done in order:
//   out:N / err:N   write N bytes ('o' or 'e') to the output or error stream
//   sleep:MS        wait that long
//   spawn:FILE      start a copy of itself that sleeps a minute, and write its id to FILE
//   record:FILE     write this process's id to FILE
//   start:THEN      start a copy of itself with every step after this one, then THEN: "exit"
//                   ends this process at once (its child lives on without its parent), "sleep"
//                   waits a minute
//   exit:CODE       end with that exit code (a signed number)
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

namespace {

// Starts a copy of this program with the steps; its id, or 0 when it did not start.
DWORD StartCopy(const std::string& steps) {
  wchar_t self[MAX_PATH];
  GetModuleFileNameW(nullptr, self, MAX_PATH);
  std::wstring line =
      L"\"" + std::wstring(self) + L"\" " + std::wstring(steps.begin(), steps.end());
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION started{};
  if (!CreateProcessW(self, line.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr,
                      nullptr, &startup, &started)) {
    return 0;
  }
  CloseHandle(started.hThread);
  CloseHandle(started.hProcess);
  return started.dwProcessId;
}

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    const std::string step = argv[i];
    const std::size_t colon = step.find(':');
    const std::string name = step.substr(0, colon);
    const std::string value = colon == std::string::npos ? "" : step.substr(colon + 1);
    if (name == "out" || name == "err") {
      const std::string text(std::stoul(value), name == "out" ? 'o' : 'e');
      std::fwrite(text.data(), 1, text.size(), name == "out" ? stdout : stderr);
      std::fflush(name == "out" ? stdout : stderr);
    } else if (name == "sleep") {
      Sleep(static_cast<DWORD>(std::stoul(value)));
    } else if (name == "spawn") {
      const DWORD id = StartCopy("sleep:60000");
      if (id == 0) return 99;
      std::ofstream(value) << id;
    } else if (name == "record") {
      std::ofstream(value) << GetCurrentProcessId();
    } else if (name == "start") {
      std::string rest;
      for (int later = i + 1; later < argc; ++later) rest += std::string(" ") + argv[later];
      if (StartCopy(rest) == 0) return 99;
      if (value == "exit") return 0;
      Sleep(60000);
      return 0;
    } else if (name == "exit") {
      return std::stoi(value);
    }
  }
  return 0;
}
