// The stand-in's Trusted People store of the local machine: one folder under the machine root,
// one regular file per entry, each holding one DER certificate.
#pragma once

#include <memory>

#include "platform/certificates.h"

namespace orvel::posix {

// Read-only fails when the folder is missing; read-write needs an administrator (effective user
// 0) and creates the folder. Every failure is a CryptographicFailure.
std::unique_ptr<CertificateStore> OpenTrustedPeopleStore(StoreAccess access);

}  // namespace orvel::posix
