// A small child for the process tests. Its arguments are steps, done in order:
//   out:N / err:N   write N bytes ('o' or 'e') to the output or error stream
//   sleep:MS        wait that long
//   spawn:FILE      start a copy of itself that sleeps a minute, and write its id to FILE
//   exit:CODE       end with that exit code (a signed number)
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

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
      wchar_t self[MAX_PATH];
      GetModuleFileNameW(nullptr, self, MAX_PATH);
      std::wstring line = L"\"" + std::wstring(self) + L"\" sleep:60000";
      STARTUPINFOW startup{};
      startup.cb = sizeof startup;
      PROCESS_INFORMATION started{};
      if (!CreateProcessW(self, line.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr,
                          nullptr, &startup, &started)) {
        return 99;
      }
      std::ofstream(value) << started.dwProcessId;
      CloseHandle(started.hThread);
      CloseHandle(started.hProcess);
    } else if (name == "exit") {
      return std::stoi(value);
    }
  }
  return 0;
}
