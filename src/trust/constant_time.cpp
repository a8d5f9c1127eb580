#include "trust/constant_time.h"

#include <cstddef>

namespace orvel {

bool ConstantTimeEquals(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b) {
  if (a.size() != b.size()) return false;
  // Reads through volatile pointers cannot be skipped, so no early exit can be derived from the
  // accumulated value.
  const volatile std::uint8_t* left = a.data();
  const volatile std::uint8_t* right = b.data();
  std::uint8_t difference = 0;
  for (std::size_t i = 0; i < a.size(); ++i) {
    difference = static_cast<std::uint8_t>(difference | (left[i] ^ right[i]));
  }
  return difference == 0;
}

void WipeBytes(std::span<std::uint8_t> bytes) {
  volatile std::uint8_t* target = bytes.data();
  for (std::size_t i = 0; i < bytes.size(); ++i) target[i] = 0;
}

}  // namespace orvel
