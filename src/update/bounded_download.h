// The one HTTP client of a run and the size-bounded download through it.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/platform.h"

namespace orvel {

inline constexpr std::int32_t kManifestDownloadLimit = 65536;
inline constexpr std::int32_t kCertificateDownloadLimit = 16384;

std::unique_ptr<HttpClient> CreateHttpClient(Platform& platform);

// Fetches one file from the approved server: status 200, a declared length of 1 to the limit
// and a body of exactly that length, never holding more than the limit.
std::vector<std::uint8_t> DownloadBounded(Platform& platform, HttpClient& client,
                                          const Uri& address, std::int32_t limit);

}  // namespace orvel
