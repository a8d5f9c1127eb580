// Placeholders until the certificate trust lands; every call fails honestly.
#include "platform/failure.h"
#include "trust/certificate_child.h"
#include "trust/certificate_identity.h"
#include "trust/elevated_operations.h"

namespace orvel {
namespace {
// Being noreturn lets the functions below that promise a value end without a return statement.
[[noreturn]] void NotBuilt() {
  throw InvalidOperationFailure("This installer build cannot check the Orvel certificate yet.");
}
}  // namespace

// This and the definitions below share their signatures with the working ones, so a program can
// link only one of the two sets.
std::unique_ptr<Certificate> ValidateCertificate(Platform&, std::span<const std::uint8_t>) {
  NotBuilt();
}
bool ContainsExactCertificate(const std::vector<std::unique_ptr<Certificate>>&,
                              const Certificate&) {
  NotBuilt();
}
// Throws where the working version would answer false, so the caller cannot mistake it for "not
// enrolled".
bool IsMachineCertificateEnrolled(Platform&, const Certificate&) { NotBuilt(); }
bool EnsureMachineCertificateEnrolled(Platform&, const Certificate*, const std::string&) {
  NotBuilt();
}
void RemoveMachineCertificate(Platform&, const Certificate*, const std::string&) { NotBuilt(); }
std::int32_t RunElevatedCertificateOperation(Platform&, const std::string&, const std::string&) {
  NotBuilt();
}
void TryTerminate(Platform&, Process&) { NotBuilt(); }
// The child modes report through an exit code, so they return the failure code 20 instead of
// throwing.
int RunCertificateEnrollmentChild(Platform&, const std::string&) { return 20; }
int RunCertificateRemovalChild(Platform&, const std::string&) { return 20; }
void RequireAdministrator(Platform&) { NotBuilt(); }
std::vector<std::uint8_t> ReadBoundedCertificateFile(Platform&, const std::string&) { NotBuilt(); }

}  // namespace orvel
