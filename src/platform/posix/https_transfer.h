// One libcurl transfer on the client's multi handle, driven only while the caller waits: up
// to the end of the response headers, then one read of the body at a time.
#pragma once

#include <curl/curl.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace orvel::posix {

struct MultiDeleter {
  void operator()(CURLM* multi) const { curl_multi_cleanup(multi); }
};
// The client's connection handler; every transfer keeps it alive.
using SharedMulti = std::shared_ptr<CURLM>;

class HttpsTransfer {
 public:
  // Sets up a GET of the address in HTTP/1.1; libcurl's defaults stand for the proxy and for
  // the validation of the server's certificate.
  HttpsTransfer(SharedMulti multi, const std::string& address, std::chrono::seconds timeout);
  ~HttpsTransfer();
  HttpsTransfer(const HttpsTransfer&) = delete;
  HttpsTransfer& operator=(const HttpsTransfer&) = delete;

  void AddHeader(const std::string& line);

  // Starts the transfer and drives it until the final response's headers have arrived.
  void AwaitHeaders();
  int status() const { return status_; }
  std::optional<std::int64_t> content_length() const { return content_length_; }

  // Up to buffer.size() bytes of the body; 0 at its end.
  std::size_t ReadBody(std::span<std::uint8_t> buffer);

 private:
  static std::size_t OnHeader(char* data, std::size_t size, std::size_t count, void* self);
  static std::size_t OnBody(char* data, std::size_t size, std::size_t count, void* self);
  std::size_t TakeHeader(std::string_view line);
  std::size_t TakeBody(std::span<const std::uint8_t> data);
  // One round of work on the socket, waiting at most until the deadline.
  void Drive(std::chrono::steady_clock::time_point deadline);
  std::size_t TakePending(std::span<std::uint8_t> buffer);

  SharedMulti multi_;
  CURL* easy_ = nullptr;
  curl_slist* headers_ = nullptr;
  std::chrono::seconds timeout_;
  char error_[CURL_ERROR_SIZE] = {};
  bool added_ = false;
  bool headers_complete_ = false;
  bool finished_ = false;
  CURLcode result_ = CURLE_OK;
  int status_ = 0;
  std::optional<std::int64_t> content_length_;
  // Whether the response so far has a Content-Length header, and what made it unusable.
  bool length_declared_ = false;
  std::string malformed_;
  // Where the body read in progress puts its bytes, and how many it has so far.
  std::span<std::uint8_t> target_;
  std::size_t delivered_ = 0;
  // What a write brought beyond the read in progress: never more than one libcurl chunk.
  std::vector<std::uint8_t> pending_;
  std::size_t pending_offset_ = 0;
};

}  // namespace orvel::posix
