// Windows FILETIME values (100-nanosecond ticks since 1601) as points of the system clock.
#pragma once

#include <chrono>
#include <cstdint>

#include "platform/windows/win32.h"

namespace orvel::windows {

// The system clock spans only the years 1678 to 2262; later instants (such as a certificate's
// 9999-12-31, "no well-defined end") stay at its far end, which keeps their order against now.
inline std::chrono::system_clock::time_point FileTimeToTimePoint(const FILETIME& time) {
  using Clock = std::chrono::system_clock;
  using Ticks = std::chrono::duration<std::int64_t, std::ratio<1, 10000000>>;
  constexpr std::int64_t kUnixEpochInTicks = 116444736000000000;
  const auto ticks = static_cast<std::int64_t>(
      (static_cast<std::uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime);
  const Ticks since_epoch(ticks - kUnixEpochInTicks);
  if (since_epoch > std::chrono::floor<Ticks>(Clock::duration::max()))
    return Clock::time_point::max();
  if (since_epoch < std::chrono::ceil<Ticks>(Clock::duration::min()))
    return Clock::time_point::min();
  return Clock::time_point(std::chrono::duration_cast<Clock::duration>(since_epoch));
}

}  // namespace orvel::windows
