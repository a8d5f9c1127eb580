// The code-signing usage of a certificate, read from its Extended Key Usage extensions.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "platform/certificates.h"

namespace orvel {

// Reads one Extended Key Usage value (a SEQUENCE OF OBJECT IDENTIFIER with nothing after it)
// identifier by identifier and stops at the first code-signing one; what follows a match is
// never decoded. A value that does not decode is a CryptographicFailure.
bool ListsCodeSigningUsage(std::span<const std::uint8_t> value);

// Goes through every Extended Key Usage extension in order, critical or not, and stops at the
// first that lists the code-signing usage.
bool HasCodeSigningUsage(const std::vector<CertificateExtension>& extensions);

}  // namespace orvel
