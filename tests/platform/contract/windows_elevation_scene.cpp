// Under Wine, "runas" starts the program at once: the prompt cannot be answered, and its user is
// always an administrator.
#include "contract/elevation_scene.h"
#include "windows_test_support.h"

namespace orvel::contract {
namespace {

class WindowsElevationScene final : public ElevationScene {
 public:
  std::string ProgramThatExits() const override { return test_support::TestChildPath(); }
  std::string MissingProgram() const override { return "C:\\missing\\nothing.exe"; }
  void AnswerPrompt(bool) override {}
};

}  // namespace

std::unique_ptr<ElevationScene> NewElevationScene() {
  return std::make_unique<WindowsElevationScene>();
}

}  // namespace orvel::contract
