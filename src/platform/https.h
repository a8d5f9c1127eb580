// The HTTPS client: synchronous requests that return once the response headers have arrived,
// with the body read as a stream.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string_view>

#include "platform/uri.h"

namespace orvel {

// The client's settings; everything not named stays at the system's default (the system proxy
// and the system's validation of server certificates among them).
struct HttpClientSettings {
  // No client follows redirects, decompresses or keeps cookies: a redirect is the response
  // itself, and a client asked for any of the three is refused with a NotSupportedFailure.
  bool follow_redirects = false;
  bool automatic_decompression = false;
  bool use_cookies = false;
  // Bounds everything up to the arrival of the response headers.
  std::chrono::seconds request_timeout{180};
};

// The body of a response. A lost connection or a body that ends before its declared length is
// an InputOutputFailure; a read that makes no progress for the request time-out is an
// HttpTimeoutFailure.
class HttpBodyStream {
 public:
  virtual ~HttpBodyStream() = default;
  // Reads up to buffer.size() bytes; 0 at the end of the body.
  virtual std::size_t Read(std::span<std::uint8_t> buffer) = 0;
};

class HttpResponse {
 public:
  virtual ~HttpResponse() = default;
  virtual int StatusCode() const = 0;
  // The declared Content-Length, or nothing when the response declares none.
  virtual std::optional<std::int64_t> ContentLength() const = 0;
  virtual std::unique_ptr<HttpBodyStream> OpenBody() = 0;
};

// One GET request in HTTP/1.1.
class HttpRequest {
 public:
  virtual ~HttpRequest() = default;
  // Adds a header through the client's header parser.
  virtual void AddHeader(std::string_view name, std::string_view value) = 0;
  // Sends the request and returns once the headers have arrived. No usable connection is a
  // ConnectionFailure, and so is an answer that is malformed before its headers are complete
  // (two different Content-Length values, or the connection closed before a final response);
  // headers that do not arrive within the time-out are an HttpTimeoutFailure.
  virtual std::unique_ptr<HttpResponse> Send() = 0;
};

// The client and its connection handler, released together.
class HttpClient {
 public:
  virtual ~HttpClient() = default;
  virtual std::unique_ptr<HttpRequest> CreateGetRequest(const Uri& address) = 0;
};

class Https {
 public:
  virtual ~Https() = default;
  virtual std::unique_ptr<HttpClient> CreateClient(const HttpClientSettings& settings) = 0;
};

}  // namespace orvel
