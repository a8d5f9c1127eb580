#include "package/powershell.h"

#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

#include "platform/command_line.h"
#include "platform/failure.h"

namespace orvel {
namespace {

std::string PowerShellExecutable(FileSystem& files) {
  std::string path = files.WindowsFolder();
  for (const char* segment : {"System32", "WindowsPowerShell", "v1.0", "powershell.exe"}) {
    path = files.JoinPath(path, segment);
  }
  return path;
}

// The length in bytes of the character at `at` when PowerShell reads it as a single quote, else 0.
std::size_t SingleQuoteLength(std::string_view text, std::size_t at) {
  if (text[at] == '\'') return 1;
  // U+2018 to U+201B in UTF-8: E2 80 98 to E2 80 9B.
  if (text.size() - at < 3 || text[at] != '\xE2' || text[at + 1] != '\x80') return 0;
  const auto last = static_cast<unsigned char>(text[at + 2]);
  return last >= 0x98 && last <= 0x9B ? 3 : 0;
}

}  // namespace

std::string RunPowerShell(Platform& platform, std::string_view command,
                          std::chrono::milliseconds timeout) {
  if (timeout.count() < 0 || timeout.count() > std::numeric_limits<std::int32_t>::max()) {
    throw ArgumentFailure("timeout",
                          "The time-out must fit a signed 32-bit count of milliseconds.");
  }
  const std::string executable = PowerShellExecutable(platform.files());
  const std::vector<std::string> arguments = {"-NoLogo",           "-NoProfile", "-NonInteractive",
                                              "-ExecutionPolicy",  "Bypass",     "-Command",
                                              std::string(command)};
  Processes& processes = platform.processes();
  const std::unique_ptr<Process> process =
      processes.StartRedirected(executable, BuildWindowsCommandLine(executable, arguments));
  if (!process) throw InvalidOperationFailure("Windows could not start the package installer.");

  // Both streams are drained while PowerShell runs, so neither pipe can fill up and stall it.
  // Declared after the process, the readers are released before it on every path.
  const std::unique_ptr<StreamReader> output = process->ReadOutputToEnd();
  const std::unique_ptr<StreamReader> error = process->ReadErrorToEnd();

  if (!process->WaitForExit(timeout)) {
    try {
      processes.TerminateTree(*process);
    } catch (const InvalidOperationFailure&) {
      // The tree could not be ended as a whole; the time-out is still what the caller hears.
    }
    throw TimeoutFailure("Windows did not finish the installation in time.");
  }
  const std::int32_t exit_code = process->ExitCode();
  if (exit_code != 0) {
    throw InvalidOperationFailure("Windows package installation failed with code " +
                                  std::to_string(exit_code) + ".");
  }
  error->WaitForText();
  return output->WaitForText();
}

std::string EscapePowerShellLiteral(std::string_view value) {
  std::string escaped;
  escaped.reserve(value.size());
  for (std::size_t at = 0; at < value.size();) {
    const std::size_t length = SingleQuoteLength(value, at);
    if (length == 0) {
      escaped.push_back(value[at++]);
      continue;
    }
    const std::string_view quote = value.substr(at, length);
    escaped.append(quote).append(quote);
    at += length;
  }
  return escaped;
}

}  // namespace orvel
