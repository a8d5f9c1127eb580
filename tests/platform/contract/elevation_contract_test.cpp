// The elevation contract: the elevated start and the administrators check, against every
// implementation.
#include <chrono>

#include "contract/elevation_scene.h"
#include "contract/implementation.h"
#include "platform/command_line.h"
#include "platform/failure.h"

namespace orvel::contract {
namespace {

using namespace std::chrono_literals;

class ElevationContract : public ::testing::TestWithParam<Implementation> {
 protected:
  void SetUp() override { ORVEL_SKIP_WHERE_NOT_HELD(GetParam()); }
  std::unique_ptr<Platform> platform_ = GetParam().create();
  Elevation& elevation_ = platform_->elevation();
  std::unique_ptr<ElevationScene> scene_ = NewElevationScene();
};

TEST_P(ElevationContract, AnApprovedStartRunsTheProgramWithItsParametersAndNoPipes) {
  scene_->AnswerPrompt(true);
  const auto process =
      elevation_.StartElevated(scene_->ProgramThatExits(), JoinWindowsArguments({"exit:10"}));
  ASSERT_NE(process, nullptr);
  ASSERT_TRUE(process->WaitForExit(30s));
  EXPECT_EQ(process->ExitCode(), 10);
  EXPECT_THROW(process->ReadOutputToEnd(), InvalidOperationFailure);
  EXPECT_THROW(process->ReadErrorToEnd(), InvalidOperationFailure);
}

TEST_P(ElevationContract, ADeclinedPromptIsThePlatformsCancellationCode) {
  scene_->AnswerPrompt(false);
  try {
    elevation_.StartElevated(scene_->ProgramThatExits(), JoinWindowsArguments({"exit:10"}));
    ADD_FAILURE() << "a declined prompt started the program";
  } catch (const PlatformFailure& failure) {
    EXPECT_EQ(failure.error_code(), kErrorCancelled);
  }
}

TEST_P(ElevationContract, AFailedStartCarriesAWindowsCode) {
  scene_->AnswerPrompt(true);
  try {
    elevation_.StartElevated(scene_->MissingProgram(), "");
    ADD_FAILURE() << "a missing program started";
  } catch (const PlatformFailure& failure) {
    EXPECT_NE(failure.error_code(), 0);
    EXPECT_NE(failure.error_code(), kErrorCancelled);
  }
}

// The answer that matters: an administrator, and only one, may open the machine's store for
// writing. Under Wine the user always is one; on Windows it depends on how the tests started.
TEST_P(ElevationContract, TheAdministratorsCheckAgreesWithWritingTheMachineStore) {
  bool can_write = true;
  try {
    platform_->certificates().OpenMachineTrustedPeople(StoreAccess::kReadWrite);
  } catch (const CryptographicFailure&) {
    can_write = false;
  }
  EXPECT_EQ(elevation_.IsAdministrator(), can_write);
}

INSTANTIATE_TEST_SUITE_P(, ElevationContract,
                         ::testing::ValuesIn(ImplementationsOf(Facility::kElevation)),
                         ImplementationName());

}  // namespace
}  // namespace orvel::contract
