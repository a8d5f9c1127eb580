// The frame of the contract suites itself: every facility has its system implementation.
#include "contract/implementation.h"

namespace orvel::contract {
namespace {

class ImplementationsContract : public ::testing::TestWithParam<Implementation> {};

TEST_P(ImplementationsContract, CreatesAPlatform) {
  ORVEL_SKIP_WHERE_NOT_HELD(GetParam());
  EXPECT_NE(GetParam().create(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(, ImplementationsContract,
                         ::testing::ValuesIn(ImplementationsOf(Facility::kFiles)),
                         ImplementationName());

}  // namespace
}  // namespace orvel::contract
