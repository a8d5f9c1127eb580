#include "update/bounded_download.h"

#include <array>
#include <string>

#include "platform/failure.h"
#include "update/approved_server.h"

namespace orvel {
namespace {

constexpr int kStatusOk = 200;
constexpr std::size_t kChunkSize = 16384;
constexpr char kAcceptedMediaTypes[] = "application/octet-stream, application/appinstaller;q=0.9";

// Takes the body in one reused chunk, testing the running total before anything is kept.
std::vector<std::uint8_t> ReadBody(HttpBodyStream& body, std::int64_t declared_length,
                                   std::int32_t limit) {
  std::vector<std::uint8_t> buffer;
  buffer.reserve(static_cast<std::size_t>(declared_length));
  std::array<std::uint8_t, kChunkSize> chunk{};
  std::int64_t total = 0;
  while (const std::size_t count = body.Read(chunk)) {
    total += static_cast<std::int64_t>(count);
    if (total > limit) {
      throw InvalidOperationFailure("The Orvel server response exceeded its allowed size.");
    }
    buffer.insert(buffer.end(), chunk.begin(), chunk.begin() + static_cast<std::ptrdiff_t>(count));
  }
  if (total != declared_length) {
    throw InvalidOperationFailure("The Orvel server response was incomplete.");
  }
  return std::vector<std::uint8_t>(buffer.begin(), buffer.end());
}

}  // namespace

std::unique_ptr<HttpClient> CreateHttpClient(Platform& platform) {
  HttpClientSettings settings;
  settings.follow_redirects = false;
  settings.automatic_decompression = false;
  settings.use_cookies = false;
  settings.request_timeout = std::chrono::seconds(180);
  return platform.https().CreateClient(settings);
}

std::vector<std::uint8_t> DownloadBounded(Platform& platform, HttpClient& client,
                                          const Uri& address, std::int32_t limit) {
  ValidateServiceUri(platform, address);
  // Declared in creation order, so every path releases them in the reverse one.
  const std::unique_ptr<HttpRequest> request = client.CreateGetRequest(address);
  request->AddHeader("Accept", kAcceptedMediaTypes);
  const std::unique_ptr<HttpResponse> response = request->Send();
  const int status = response->StatusCode();
  if (status != kStatusOk) {
    throw InvalidOperationFailure("The Orvel server returned HTTP " + std::to_string(status) + ".");
  }
  // A response without a declared length is refused like a wrong one: the body's size could
  // not be checked for completeness.
  const std::optional<std::int64_t> declared_length = response->ContentLength();
  if (!declared_length || *declared_length <= 0 || *declared_length > limit) {
    throw InvalidOperationFailure("The Orvel server returned an invalid installer file size.");
  }
  const std::unique_ptr<HttpBodyStream> body = response->OpenBody();
  return ReadBody(*body, *declared_length, limit);
}

}  // namespace orvel
