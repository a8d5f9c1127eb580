// A scripted HTTPS client. Tests set the hook; an unset hook fails the call.
#pragma once

#include <functional>
#include <memory>

#include "platform/failure.h"
#include "platform/https.h"
#include "support/event_log.h"

namespace orvel::testing {

class FakeHttps final : public Https {
 public:
  explicit FakeHttps(EventLog& log) : log_(log) {}
  std::function<std::unique_ptr<HttpClient>(const HttpClientSettings&)> create_client;

  std::unique_ptr<HttpClient> CreateClient(const HttpClientSettings& settings) override {
    log_.Add("http client created");
    if (!create_client) throw ConnectionFailure("no HTTP client scripted");
    return create_client(settings);
  }

 private:
  EventLog& log_;
};

}  // namespace orvel::testing
