// The system clock.
#include "platform/system_facilities.h"

namespace orvel::posix {
namespace {

class SystemClock final : public Clock {
 public:
  std::chrono::system_clock::time_point UtcNow() override {
    return std::chrono::system_clock::now();
  }
};

}  // namespace
}  // namespace orvel::posix

namespace orvel::backend {

std::unique_ptr<Clock> CreateClock() { return std::make_unique<posix::SystemClock>(); }

}  // namespace orvel::backend
