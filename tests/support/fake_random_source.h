// Random identifiers that a test can predict.
#pragma once

#include <array>
#include <cstdint>

#include "platform/random_source.h"

namespace orvel::test_support {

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

}  // namespace orvel::test_support
