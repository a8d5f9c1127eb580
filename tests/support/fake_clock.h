#pragma once

#include <array>
#include <chrono>
#include <cstdint>

#include "platform/clock.h"

namespace orvel::testing {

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

// Counts up from a fixed identifier, so that every call gives a new one.
class FakeRandomSource final : public RandomSource {
 public:
  std::array<std::uint8_t, 16> next{0x0f, 0x1e, 0x2d, 0x3c, 0x4b, 0x5a, 0x49, 0x78,
                                    0x87, 0x96, 0xa5, 0xb4, 0xc3, 0xd2, 0xe1, 0xf0};
  std::array<std::uint8_t, 16> NewUuid() override {
    const auto id = next;
    ++next[15];
    return id;
  }
};

}  // namespace orvel::testing
