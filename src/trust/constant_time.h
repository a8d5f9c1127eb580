// Byte comparisons and wipes that the optimiser may not shorten or remove.
#pragma once

#include <cstdint>
#include <span>

namespace orvel {

// Unequal at once when the lengths differ; otherwise every byte pair is visited and the
// differences are accumulated, so the time does not depend on where the bytes differ.
bool ConstantTimeEquals(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b);

// Overwrites every byte with zero by writes that are never optimised away.
void WipeBytes(std::span<std::uint8_t> bytes);

}  // namespace orvel
