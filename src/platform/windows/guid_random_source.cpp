// Random identifiers from new GUIDs.
#include "platform/failure.h"
#include "platform/system_facilities.h"
#include "platform/windows/win32.h"
#include "platform/windows/windows_failure.h"

namespace orvel::windows {
namespace {

class GuidRandomSource final : public RandomSource {
 public:
  std::array<std::uint8_t, 16> NewUuid() override {
    GUID guid{};
    const HRESULT result = CoCreateGuid(&guid);
    if (FAILED(result)) ThrowError<InvalidOperationFailure>(static_cast<DWORD>(result));
    // The GUID's text writes Data1, Data2 and Data3 most significant byte first.
    std::array<std::uint8_t, 16> bytes{};
    for (int i = 0; i < 4; ++i) {
      bytes[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(guid.Data1 >> (24 - 8 * i));
    }
    bytes[4] = static_cast<std::uint8_t>(guid.Data2 >> 8);
    bytes[5] = static_cast<std::uint8_t>(guid.Data2);
    bytes[6] = static_cast<std::uint8_t>(guid.Data3 >> 8);
    bytes[7] = static_cast<std::uint8_t>(guid.Data3);
    for (std::size_t i = 0; i < 8; ++i) bytes[8 + i] = guid.Data4[i];
    return bytes;
  }
};

}  // namespace
}  // namespace orvel::windows

namespace orvel::backend {

std::unique_ptr<RandomSource> CreateRandomSource() {
  return std::make_unique<windows::GuidRandomSource>();
}

}  // namespace orvel::backend
