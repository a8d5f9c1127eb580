// Windows FILETIME values (100-nanosecond ticks since 1601) as points of the system clock.
#pragma once

#include <chrono>
#include <cstdint>

#include "platform/windows/win32.h"

namespace orvel::windows {

inline std::chrono::system_clock::time_point FileTimeToTimePoint(const FILETIME& time) {
  constexpr std::int64_t kUnixEpochInTicks = 116444736000000000;
  using Ticks = std::chrono::duration<std::int64_t, std::ratio<1, 10000000>>;
  const auto ticks = static_cast<std::int64_t>(
      (static_cast<std::uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime);
  return std::chrono::system_clock::time_point(
      std::chrono::duration_cast<std::chrono::system_clock::duration>(
          Ticks(ticks - kUnixEpochInTicks)));
}

}  // namespace orvel::windows
