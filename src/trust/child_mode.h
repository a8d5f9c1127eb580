// The frame shared by the two child modes, with the certificate bytes held by the caller so that
// their wipe can be observed.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace orvel {

enum class ChildMode { kEnroll, kRemove };

// Runs one mode; `bytes` receives what was read and is all zero when this returns.
int RunCertificateChild(Platform& platform, ChildMode mode, const std::string& path,
                        std::vector<std::uint8_t>& bytes);

}  // namespace orvel
