// The identity operations with the pinned thumbprint as a parameter. The public operations pass
// the build setting; tests pass the thumbprint of certificates they make at run time.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "platform/platform.h"

namespace orvel {

std::unique_ptr<Certificate> ValidateCertificate(Platform& platform,
                                                 std::span<const std::uint8_t> bytes,
                                                 std::string_view expected_thumbprint);

bool ContainsExactCertificate(const std::vector<std::unique_ptr<Certificate>>& collection,
                              const Certificate& certificate, std::string_view expected_thumbprint);

// Whether one certificate of a collection is the exact certificate: its thumbprint is the
// expected one and its whole encoding equals the validated certificate's.
bool IsExactCertificate(const Certificate& candidate, const Certificate& certificate,
                        std::string_view expected_thumbprint);

}  // namespace orvel
