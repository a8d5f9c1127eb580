#include "support/fake_https.h"

#include <algorithm>

namespace orvel::test_support {
namespace {

// The state of one answer, shared by the response and its body stream.
struct Answer {
  ScriptedResponse script;
  // Index of the piece being read; offset is the position within it. Both live in the shared
  // answer, so a second stream opened on the same response goes on where the first one stopped.
  std::size_t piece = 0;
  std::size_t offset = 0;
};

class FakeBodyStream final : public HttpBodyStream {
 public:
  FakeBodyStream(FakeHttps& https, EventLog& log, std::shared_ptr<Answer> answer)
      : https_(https), log_(log), answer_(std::move(answer)) {}
  ~FakeBodyStream() override { log_.Add("body stream released"); }

  std::size_t Read(std::span<std::uint8_t> buffer) override {
    log_.Add("body read");
    https_.body_read_sizes.push_back(buffer.size());
    auto& pieces = answer_->script.body_pieces;
    if (answer_->piece == pieces.size()) {
      // Neither index moves here, so reading again after the last piece throws the same failure
      // again.
      if (answer_->script.read_failure) std::rethrow_exception(answer_->script.read_failure);
      return 0;
    }
    const auto& piece = pieces[answer_->piece];
    // A piece of 5 bytes read with a buffer of 3 gives 3 bytes, then 2, and only then does the
    // next piece begin. One read never joins two pieces. An empty piece gives a read of 0, which a
    // caller takes for the end of the body.
    const std::size_t count = std::min(buffer.size(), piece.size() - answer_->offset);
    std::copy_n(piece.begin() + static_cast<std::ptrdiff_t>(answer_->offset), count,
                buffer.begin());
    answer_->offset += count;
    if (answer_->offset == piece.size()) {
      ++answer_->piece;
      answer_->offset = 0;
    }
    return count;
  }

 private:
  FakeHttps& https_;
  EventLog& log_;
  std::shared_ptr<Answer> answer_;
};

class FakeResponse final : public HttpResponse {
 public:
  FakeResponse(FakeHttps& https, EventLog& log, std::shared_ptr<Answer> answer)
      : https_(https), log_(log), answer_(std::move(answer)) {}
  ~FakeResponse() override { log_.Add("response released"); }

  int StatusCode() const override { return answer_->script.status; }
  std::optional<std::int64_t> ContentLength() const override {
    return answer_->script.content_length;
  }
  std::unique_ptr<HttpBodyStream> OpenBody() override {
    log_.Add("body stream opened");
    return std::make_unique<FakeBodyStream>(https_, log_, answer_);
  }

 private:
  FakeHttps& https_;
  EventLog& log_;
  std::shared_ptr<Answer> answer_;
};

class FakeRequest final : public HttpRequest {
 public:
  FakeRequest(FakeHttps& https, EventLog& log, std::size_t index)
      : https_(https), log_(log), index_(index) {}
  ~FakeRequest() override { log_.Add("request released"); }

  void AddHeader(std::string_view name, std::string_view value) override {
    log_.Add("header added: " + std::string(name) + ": " + std::string(value));
    https_.requests[index_].headers.emplace_back(name, value);
  }

  std::unique_ptr<HttpResponse> Send() override {
    RecordedRequest& request = https_.requests[index_];
    log_.Add("request sent: " + request.address.absolute);
    // Set before the answer is fetched, so a request whose send fails still counts as sent.
    request.sent = true;
    // CreateClient checks that respond is set; clearing it afterwards would make this call throw
    // std::bad_function_call.
    auto answer = std::make_shared<Answer>(Answer{https_.respond(request.address)});
    if (answer->script.send_failure) std::rethrow_exception(answer->script.send_failure);
    return std::make_unique<FakeResponse>(https_, log_, std::move(answer));
  }

 private:
  FakeHttps& https_;
  EventLog& log_;
  // An index and not a pointer, because creating another request can reallocate the vector. Tests
  // must not erase records while a request is in use.
  std::size_t index_;
};

class FakeHttpClient final : public HttpClient {
 public:
  FakeHttpClient(FakeHttps& https, EventLog& log) : https_(https), log_(log) {}
  ~FakeHttpClient() override { log_.Add("http client released"); }

  std::unique_ptr<HttpRequest> CreateGetRequest(const Uri& address) override {
    log_.Add("request created: " + address.absolute);
    // The record goes in first, so that size() - 1 is the index of this request.
    https_.requests.push_back(RecordedRequest{address, {}, false});
    return std::make_unique<FakeRequest>(https_, log_, https_.requests.size() - 1);
  }

 private:
  FakeHttps& https_;
  EventLog& log_;
};

}  // namespace

ScriptedResponse ScriptedResponse::WithBody(std::vector<std::uint8_t> body) {
  ScriptedResponse response;
  // Taken before the move below, which would leave body without its bytes.
  response.content_length = static_cast<std::int64_t>(body.size());
  response.body_pieces.push_back(std::move(body));
  return response;
}

std::unique_ptr<HttpClient> FakeHttps::CreateClient(const HttpClientSettings& settings) {
  log_.Add("http client created");
  last_settings = settings;
  // create_client wins when both hooks are set. The settings are already recorded by then, even if
  // the call fails.
  if (create_client) return create_client(settings);
  if (!respond) throw ConnectionFailure("no HTTP client scripted");
  return std::make_unique<FakeHttpClient>(*this, log_);
}

}  // namespace orvel::test_support
