// New random identifiers from the system's source of randomness.
#pragma once

#include <array>
#include <cstdint>

namespace orvel {

class RandomSource {
 public:
  virtual ~RandomSource() = default;
  // A new version-4 UUID, its 16 bytes in the order in which its text writes them.
  virtual std::array<std::uint8_t, 16> NewUuid() = 0;
};

}  // namespace orvel
