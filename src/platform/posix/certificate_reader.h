// The stand-in's X.509 reader: one plain certificate as DER bytes or their Base64 text, with or
// without PEM armour.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "platform/certificates.h"

namespace orvel::posix {

// Everything else, containers, lists, requests and trailing bytes included, is a
// CryptographicFailure.
std::unique_ptr<Certificate> ReadCertificate(std::span<const std::uint8_t> bytes);

}  // namespace orvel::posix
