// The stand-in's elevation prompt: R/Windows/System32/consent.exe answers it when present;
// otherwise only an administrator's prompt is approved.
#include <sys/stat.h>
#include <unistd.h>

#include "platform/command_line.h"
#include "platform/failure.h"
#include "platform/posix/machine_root.h"
#include "platform/posix/process_child.h"
#include "platform/system_facilities.h"

namespace orvel::posix {
namespace {

bool IsAdministratorUser() { return geteuid() == 0; }

// consent.exe gets its own path as first argument, then the executable and the parameters as one
// unsplit text; exit code 0 means approval. When stat cannot reach it, the user's own rights
// decide.
bool PromptApproves(const std::string& executable, const std::string& parameters) {
  const std::string consent = MachineRoot() + "/Windows/System32/consent.exe";
  struct stat info {};
  if (stat(consent.c_str(), &info) != 0) return IsAdministratorUser();
  // The prompt waits for its answer, with no time limit.
  const std::unique_ptr<ChildProcess> prompt =
      ChildProcess::Start(consent, {consent, executable, parameters}, ChildStreams::kInherited);
  prompt->WaitForExitWithoutLimit();
  return prompt->ExitCode() == 0;
}

class StandInElevation final : public Elevation {
 public:
  std::unique_ptr<Process> StartElevated(const std::string& executable,
                                         const std::string& parameters) override {
    // The answer is awaited before anything is started, so a refusal leaves no process behind and
    // reaches the caller as kErrorCancelled.
    if (!PromptApproves(executable, parameters)) {
      throw PlatformFailure(kErrorCancelled, "The operation was canceled by the user.");
    }
    // The parameters hold no program name, so they are split as plain arguments and the executable
    // is put in front: /a "b c" gives the executable, /a and b c.
    std::vector<std::string> arguments = SplitWindowsArguments(parameters);
    arguments.insert(arguments.begin(), executable);
    return ChildProcess::Start(executable, arguments, ChildStreams::kNullDevice);
  }

  bool IsAdministrator() override { return IsAdministratorUser(); }
};

}  // namespace
}  // namespace orvel::posix

namespace orvel::backend {

std::unique_ptr<Elevation> CreateElevation() { return std::make_unique<posix::StandInElevation>(); }

}  // namespace orvel::backend
