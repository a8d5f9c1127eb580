// A clock that a test sets.
#pragma once

#include <chrono>

#include "platform/clock.h"

namespace orvel::test_support {

// Time stands still unless a test moves it, or sets a tick by which every reading moves it on.
class FakeClock final : public Clock {
 public:
  std::chrono::system_clock::time_point now =
      std::chrono::sys_days{std::chrono::year{2026} / 12 / 21} + std::chrono::hours{12};
  std::chrono::system_clock::duration tick_per_read{};
  std::chrono::system_clock::time_point UtcNow() override {
    const auto reading = now;
    now += tick_per_read;
    return reading;
  }
};

}  // namespace orvel::test_support
