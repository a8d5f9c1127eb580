// The two elevated child modes that add or remove the certificate in the machine's store.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace orvel {

// 0 when the exact certificate was there already, 10 when it was added, 20 on failure.
int RunCertificateEnrollmentChild(Platform& platform, const std::string& path);
// 0 when the exact certificate is no longer in the store, 20 on failure.
int RunCertificateRemovalChild(Platform& platform, const std::string& path);

void RequireAdministrator(Platform& platform);
std::vector<std::uint8_t> ReadBoundedCertificateFile(Platform& platform, const std::string& path);

}  // namespace orvel
