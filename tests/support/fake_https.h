// A scripted HTTPS client. Tests either set `respond`, which answers every request of a client
// made through the fake, or set `create_client` for a client of their own; with neither, the
// call fails. Requests, responses, body streams and clients log their creation and release.
#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/failure.h"
#include "platform/https.h"
#include "support/event_log.h"

namespace orvel::test_support {

// One answer: what Send gives, or throws, and what the body's reads return in turn.
struct ScriptedResponse {
  int status = 200;
  std::optional<std::int64_t> content_length;
  // Each read returns the next piece, cut to the caller's buffer; then reads return 0.
  std::vector<std::vector<std::uint8_t>> body_pieces;
  std::exception_ptr send_failure;
  // Thrown by the read after the last piece, in place of the end of the body.
  std::exception_ptr read_failure;

  // A complete answer of status 200 with the body as one piece and its length declared.
  static ScriptedResponse WithBody(std::vector<std::uint8_t> body);
};

struct RecordedRequest {
  Uri address;
  std::vector<std::pair<std::string, std::string>> headers;
  bool sent = false;
};

class FakeHttps final : public Https {
 public:
  explicit FakeHttps(EventLog& log) : log_(log) {}

  std::function<ScriptedResponse(const Uri&)> respond;
  std::function<std::unique_ptr<HttpClient>(const HttpClientSettings&)> create_client;

  // What the fake saw.
  std::optional<HttpClientSettings> last_settings;
  std::vector<RecordedRequest> requests;
  std::vector<std::size_t> body_read_sizes;

  std::unique_ptr<HttpClient> CreateClient(const HttpClientSettings& settings) override;

 private:
  EventLog& log_;
};

}  // namespace orvel::test_support
