// The stand-in message box: the box on standard output, a record of it under the machine root,
// and a wait for Enter when a person sits at a terminal.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>

#include "platform/posix/machine_root.h"
#include "platform/system_facilities.h"

namespace orvel::posix {
namespace {

// Quotes the text for JSON; apart from the quote and the backslash, bytes from 0x20 up pass
// through unchanged, so UTF-8 text stays as it is.
std::string JsonString(const std::string& text) {
  std::string json = "\"";
  for (const char c : text) {
    switch (c) {
      case '"':
        json += "\\\"";
        break;
      case '\\':
        json += "\\\\";
        break;
      case '\n':
        json += "\\n";
        break;
      case '\r':
        json += "\\r";
        break;
      case '\t':
        json += "\\t";
        break;
      default:
        // The cast matters where char is signed: 0xC3 would be negative there and be escaped as a
        // control character.
        if (static_cast<unsigned char>(c) < 0x20) {
          char escaped[8];
          std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned char>(c));
          json += escaped;
        } else {
          json.push_back(c);
        }
    }
  }
  return json + "\"";
}

void AppendRecord(const std::string& text, const std::string& caption, std::uint32_t style) {
  const std::string logs = MachineRoot() + "/Logs";
  // mkdir makes one level at a time, so the root comes before Logs; on a folder that exists it
  // fails without effect, so the results are not looked at.
  mkdir(MachineRoot().c_str(), 0755);
  mkdir(logs.c_str(), 0755);
  std::ofstream record(logs + "/MessageBoxes.jsonl", std::ios::app | std::ios::binary);
  record << "{\"caption\": " << JsonString(caption) << ", \"text\": " << JsonString(text)
         << ", \"style\": " << style << "}\n";
}

class ConsoleMessageBox final : public UserInterface {
 public:
  std::int32_t MessageBox(std::uintptr_t, const std::string& text, const std::string& caption,
                          std::uint32_t style) override {
    // The box is printed and recorded before the wait, so neither depends on how long the person
    // takes.
    std::cout << "[" << caption << "]\n" << text << "\n" << std::flush;
    AppendRecord(text, caption, style);
    // Without a terminal on standard input nothing is awaited, so unattended runs go on.
    if (isatty(STDIN_FILENO)) {
      std::cout << "(press Enter)" << std::flush;
      std::string line;
      std::getline(std::cin, line);
    }
    return 1;  // IDOK
  }
};

}  // namespace
}  // namespace orvel::posix

namespace orvel::backend {

std::unique_ptr<UserInterface> CreateUserInterface() {
  return std::make_unique<posix::ConsoleMessageBox>();
}

}  // namespace orvel::backend
