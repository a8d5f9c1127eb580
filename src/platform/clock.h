#pragma once

#include <array>
#include <chrono>
#include <cstdint>

namespace orvel {

class Clock {
 public:
  virtual ~Clock() = default;
  virtual std::chrono::system_clock::time_point UtcNow() = 0;
};

class RandomSource {
 public:
  virtual ~RandomSource() = default;
  // A new version-4 UUID, its 16 bytes in the order in which its text writes them.
  virtual std::array<std::uint8_t, 16> NewUuid() = 0;
};

}  // namespace orvel
