// The parent side of the elevated child that changes the machine's Trusted People store.
#pragma once

#include <cstdint>
#include <string>

#include "platform/platform.h"

namespace orvel {

// True exactly when this call put the certificate into the store. A null certificate is an
// ArgumentFailure.
bool EnsureMachineCertificateEnrolled(Platform& platform, const Certificate* certificate,
                                      const std::string& certificate_path);

// Returns once the exact certificate is not in the store.
void RemoveMachineCertificate(Platform& platform, const Certificate* certificate,
                              const std::string& certificate_path);

// Starts the program's own executable elevated with the switch and the certificate path and
// returns the child's exit code.
std::int32_t RunElevatedCertificateOperation(Platform& platform, const std::string& operation,
                                             const std::string& certificate_path);

// Ends a child that overran its time, with its process tree.
void TryTerminate(Platform& platform, Process& process);

}  // namespace orvel
