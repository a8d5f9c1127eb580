// The stand-in's test child: a bash script that does the steps.
#include <fstream>
#include <string_view>

#include "contract/processes_bench.h"
#include "platform/command_line.h"

namespace orvel::contract {
namespace {

// Turns the steps into one bash script, a line for each, so that they run in order within a single
// shell. Times are converted from milliseconds to the seconds that sleep takes: 1500 becomes 1.5.
// Whether a process runs is read from its entry in /proc.
std::string ScriptOf(const std::string& step) {
  const std::size_t colon = step.find(':');
  const std::string_view name = std::string_view(step).substr(0, colon);
  const std::string value = colon == std::string::npos ? "" : step.substr(colon + 1);
  if (name == "out") return "head -c " + value + " /dev/zero | tr '\\0' o";
  if (name == "err") return "head -c " + value + " /dev/zero | tr '\\0' e >&2";
  if (name == "sleep") return "sleep " + std::to_string(std::stod(value) / 1000);
  if (name == "spawn") return "sleep 60 </dev/null >/dev/null 2>&1 & echo $! >'" + value + "'";
  if (name == "exit") return "exit " + value;
  return "echo 'unknown step: " + step + "' >&2; exit 99";
}

class StandInProcessesBench final : public ProcessesBench {
 public:
  Command Child(const std::vector<std::string>& steps) override {
    std::string script;
    for (const auto& step : steps) script += ScriptOf(step) + "\n";
    return {"/bin/bash", BuildWindowsCommandLine("bash", {"-c", script})};
  }

  bool IsRunning(std::uint32_t id) override {
    std::ifstream stat("/proc/" + std::to_string(id) + "/stat");
    std::string line;
    // No entry to read means that no process has this id any more.
    if (!std::getline(stat, line)) return false;
    // The name in parentheses may itself hold spaces and parentheses, so the last one is sought:
    // in "42 (a) b) S 1" the state is the S two places after it. Z marks a process that ended and
    // waits for its parent.
    const std::size_t end_of_name = line.rfind(')');
    return end_of_name != std::string::npos && line.size() > end_of_name + 2 &&
           line[end_of_name + 2] != 'Z';
  }
};

}  // namespace

std::unique_ptr<ProcessesBench> MakeSystemProcessesBench(Platform&) {
  return std::make_unique<StandInProcessesBench>();
}

}  // namespace orvel::contract
