// The publisher certificate's identity check and the exact-match look into the store.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "platform/platform.h"

namespace orvel {

// Decodes the bytes and tests them against the fixed publisher identity. The caller owns the
// result.
std::unique_ptr<Certificate> ValidateCertificate(Platform& platform,
                                                 std::span<const std::uint8_t> bytes);

// True when the collection holds a certificate with the expected thumbprint whose whole
// encoding equals the given certificate's.
bool ContainsExactCertificate(const std::vector<std::unique_ptr<Certificate>>& collection,
                              const Certificate& certificate);

// Looks into the machine's Trusted People store, read-only; false when it cannot be read.
bool IsMachineCertificateEnrolled(Platform& platform, const Certificate& certificate);

}  // namespace orvel
