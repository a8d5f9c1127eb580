// Random identifiers from the kernel's random source.
#include <sys/random.h>

#include <cerrno>
#include <cstring>

#include "platform/failure.h"
#include "platform/system_facilities.h"

namespace orvel::posix {
namespace {

class KernelRandomSource final : public RandomSource {
 public:
  std::array<std::uint8_t, 16> NewUuid() override {
    std::array<std::uint8_t, 16> bytes{};
    std::size_t filled = 0;
    while (filled < bytes.size()) {
      const ssize_t got = getrandom(bytes.data() + filled, bytes.size() - filled, 0);
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) throw InputOutputFailure(std::string("getrandom: ") + std::strerror(errno));
      filled += static_cast<std::size_t>(got);
    }
    bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0F) | 0x40);  // version 4
    bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3F) | 0x80);  // RFC 4122 variant
    return bytes;
  }
};

}  // namespace
}  // namespace orvel::posix

namespace orvel::backend {

std::unique_ptr<RandomSource> CreateRandomSource() {
  return std::make_unique<posix::KernelRandomSource>();
}

}  // namespace orvel::backend
