// The HTTPS client over libcurl's multi interface: a request returns once the headers have
// arrived, and the body is read one caller's chunk at a time.
#include <memory>
#include <new>
#include <string>

#include "platform/failure.h"
#include "platform/posix/https_transfer.h"
#include "platform/system_facilities.h"

namespace orvel::posix {
namespace {

using SharedTransfer = std::shared_ptr<HttpsTransfer>;

// Shares ownership of the transfer, so a body can still be read after its request and response are
// gone.
class CurlBodyStream final : public HttpBodyStream {
 public:
  explicit CurlBodyStream(SharedTransfer transfer) : transfer_(std::move(transfer)) {}
  std::size_t Read(std::span<std::uint8_t> buffer) override { return transfer_->ReadBody(buffer); }

 private:
  SharedTransfer transfer_;
};

// Answers from the state that AwaitHeaders has filled in, so the status is known before this
// object exists.
class CurlResponse final : public HttpResponse {
 public:
  explicit CurlResponse(SharedTransfer transfer) : transfer_(std::move(transfer)) {}
  int StatusCode() const override { return transfer_->status(); }
  std::optional<std::int64_t> ContentLength() const override { return transfer_->content_length(); }
  std::unique_ptr<HttpBodyStream> OpenBody() override {
    // Streams share one transfer and its position: a second stream goes on where the first stopped
    // instead of starting the body again.
    return std::make_unique<CurlBodyStream>(transfer_);
  }

 private:
  SharedTransfer transfer_;
};

class CurlRequest final : public HttpRequest {
 public:
  CurlRequest(SharedMulti multi, const Uri& address, std::chrono::seconds timeout)
      : transfer_(std::make_shared<HttpsTransfer>(std::move(multi), address.absolute, timeout)) {}

  void AddHeader(std::string_view name, std::string_view value) override {
    transfer_->AddHeader(std::string(name) + ": " + std::string(value));
  }

  std::unique_ptr<HttpResponse> Send() override {
    // Returns for any final status: a 404 comes back as a response with that code, and exceptions
    // are for transfers that fail or time out before their headers are complete.
    transfer_->AwaitHeaders();
    return std::make_unique<CurlResponse>(transfer_);
  }

 private:
  SharedTransfer transfer_;
};

class CurlHttpClient final : public HttpClient {
 public:
  explicit CurlHttpClient(std::chrono::seconds timeout)
      : multi_(curl_multi_init(), MultiDeleter{}), timeout_(timeout) {
    if (!multi_) throw std::bad_alloc();
  }

  std::unique_ptr<HttpRequest> CreateGetRequest(const Uri& address) override {
    return std::make_unique<CurlRequest>(multi_, address, timeout_);
  }

 private:
  // One multi handle serves all requests of the client, which lets libcurl reuse connections; each
  // transfer holds a share, so the handle outlives the client if need be.
  SharedMulti multi_;
  std::chrono::seconds timeout_;
};

class CurlHttps final : public Https {
 public:
  // libcurl's global state must be set up before its handles are made and released only after they
  // are gone, so this object has to outlive its clients, requests, responses and streams.
  CurlHttps() { curl_global_init(CURL_GLOBAL_DEFAULT); }
  ~CurlHttps() override { curl_global_cleanup(); }

  // Nothing is set for redirects, decompression and cookies: libcurl's defaults are off.
  std::unique_ptr<HttpClient> CreateClient(const HttpClientSettings& settings) override {
    if (settings.follow_redirects || settings.automatic_decompression || settings.use_cookies) {
      throw NotSupportedFailure(
          "This HTTPS client works only without redirects, decompression and cookies.");
    }
    return std::make_unique<CurlHttpClient>(settings.request_timeout);
  }
};

}  // namespace
}  // namespace orvel::posix

namespace orvel::backend {

std::unique_ptr<Https> CreateHttps() { return std::make_unique<posix::CurlHttps>(); }

}  // namespace orvel::backend
