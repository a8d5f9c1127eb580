// Expects a call to fail with one kind of failure and exactly this message; a failure of another
// kind leaves the test as an unexpected exception.
#pragma once

#include <gtest/gtest.h>

#include <string>

namespace orvel::test_support {

template <typename Kind, typename Call>
void ExpectFailure(const std::string& message, Call&& call) {
  try {
    call();
  } catch (const Kind& failure) {
    EXPECT_EQ(failure.what(), message);
    return;
  }
  ADD_FAILURE() << "the call did not fail";
}

}  // namespace orvel::test_support
