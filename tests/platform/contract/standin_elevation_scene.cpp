// The stand-in's prompt is R/Windows/System32/consent.exe, under a machine root of the case's own.

#include "contract/elevation_scene.h"
#include "support/standin_machine.h"

namespace orvel::contract {
namespace {

// Plays the prompt and the started program with small shell scripts in a machine root of its own.
// The program ends with the code in its first argument, so "exit:7" gives 7. The consent script
// ends with 0 for approval and 1 for refusal, and AnswerPrompt writes it, so it has to come before
// the elevation that it decides.
class StandInElevationScene final : public ElevationScene {
 public:
  StandInElevationScene() { machine_.WriteExecutable("exits", "#!/bin/sh\nexit \"${1#exit:}\"\n"); }
  std::string ProgramThatExits() const override { return machine_.Path("exits"); }
  std::string MissingProgram() const override { return machine_.Path("missing/nothing"); }
  void AnswerPrompt(bool approve) override {
    machine_.WriteExecutable("Windows/System32/consent.exe",
                             approve ? "#!/bin/sh\nexit 0\n" : "#!/bin/sh\nexit 1\n");
  }

 private:
  test_support::StandInMachine machine_;
};

}  // namespace

std::unique_ptr<ElevationScene> NewElevationScene() {
  return std::make_unique<StandInElevationScene>();
}

}  // namespace orvel::contract
