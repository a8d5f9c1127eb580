// The clock of Windows.
#include "platform/system_facilities.h"
#include "platform/windows/file_time.h"

namespace orvel::windows {
namespace {

class SystemClock final : public Clock {
 public:
  std::chrono::system_clock::time_point UtcNow() override {
    FILETIME now{};
    GetSystemTimePreciseAsFileTime(&now);
    return FileTimeToTimePoint(now);
  }
};

}  // namespace
}  // namespace orvel::windows

namespace orvel::backend {

std::unique_ptr<Clock> CreateClock() { return std::make_unique<windows::SystemClock>(); }

}  // namespace orvel::backend
