// Placeholders until the update client lands; every call fails honestly.
#include "platform/failure.h"
#include "update/approved_server.h"
#include "update/bounded_download.h"
#include "update/manifest_validation.h"

namespace orvel {
namespace {
// Marked [[noreturn]] so that the functions below with a return value may end in this call without
// a return statement. The exception leaves through them to their caller.
[[noreturn]] void NotBuilt() {
  throw InvalidOperationFailure("This installer build cannot fetch the Orvel update manifest yet.");
}
}  // namespace

// Parameters stay unnamed because the throw comes before any could be read.
void ValidateServiceUri(Platform&, const Uri&) { NotBuilt(); }
std::unique_ptr<HttpClient> CreateHttpClient(Platform&) { NotBuilt(); }
std::vector<std::uint8_t> DownloadBounded(Platform&, HttpClient&, const Uri&, std::int32_t) {
  NotBuilt();
}
InstallationManifest ParseAndValidateManifest(Platform&, std::span<const std::uint8_t>,
                                              const Uri&) {
  NotBuilt();
}

}  // namespace orvel
