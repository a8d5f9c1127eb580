// The system's clock.
#pragma once

#include <chrono>

namespace orvel {

class Clock {
 public:
  virtual ~Clock() = default;
  virtual std::chrono::system_clock::time_point UtcNow() = 0;
};

}  // namespace orvel
