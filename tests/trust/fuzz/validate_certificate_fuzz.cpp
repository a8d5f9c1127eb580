// Feeds arbitrary bytes to the identity check with the stand-in's certificate reader, to every
// accessor of whatever the reader decodes (the check stops at the thumbprint for nearly every
// input), and to the usage reader on its own. Every input must end in a certificate or in a failure
// of the system's own kinds; anything else (a crash, a leak, another exception) is a finding.
#include <cstddef>
#include <cstdint>
#include <span>

#include "platform/failure.h"
#include "platform/platform.h"
#include "trust/certificate_identity.h"
#include "trust/enhanced_key_usage.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const auto platform = orvel::CreateSystemPlatform();
  const std::span<const std::uint8_t> bytes(data, size);
  try {
    orvel::ValidateCertificate(*platform, bytes);
  } catch (const orvel::CryptographicFailure&) {
  } catch (const orvel::InvalidOperationFailure&) {
  }
  try {
    const auto certificate = platform->certificates().Decode(bytes);
    certificate->Subject();
    certificate->NotBefore();
    certificate->NotAfter();
    certificate->Extensions();
  } catch (const orvel::CryptographicFailure&) {
  }
  try {
    orvel::ListsCodeSigningUsage(bytes);
  } catch (const orvel::CryptographicFailure&) {
  }
  return 0;
}
