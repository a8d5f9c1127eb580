// The stand-in's server: one of its own for each case, in a network namespace of the test
// process (see loopback_update_server.h).
#include "contract/https_test_server.h"
#include "loopback_update_server.h"

namespace orvel::contract {
namespace {

// Runs two servers side by side, the second with a certificate from an issuer that is not trusted.
// Both begin with empty rules, and Serve gives both the same new ones, so a case can meet the same
// answers behind either certificate. Requests reports those of the trusted server only.
class StandInHttpsServer final : public HttpsTestServer {
 public:
  StandInHttpsServer(std::unique_ptr<test_support::LoopbackUpdateServer> trusted,
                     std::unique_ptr<test_support::LoopbackUpdateServer> untrusted)
      : trusted_(std::move(trusted)), untrusted_(std::move(untrusted)) {}
  void Serve(const std::string& rules_json) override {
    trusted_->SetRules(rules_json);
    untrusted_->SetRules(rules_json);
  }
  std::vector<std::string> Requests() const override { return trusted_->Requests(); }

 private:
  std::unique_ptr<test_support::LoopbackUpdateServer> trusted_;
  std::unique_ptr<test_support::LoopbackUpdateServer> untrusted_;
};

}  // namespace

std::unique_ptr<HttpsTestServer> StartHttpsTestServer(std::string& why_not) {
  using test_support::LoopbackUpdateServer;
  auto trusted = LoopbackUpdateServer::Start("{}", why_not);
  if (!trusted) return nullptr;
  // The second server gets a port of its own. If it does not start, the first is released on
  // return, so a case has both or none.
  auto untrusted =
      LoopbackUpdateServer::Start("{}", why_not, 8443, LoopbackUpdateServer::Issuer::kUntrustedCa);
  if (!untrusted) return nullptr;
  return std::make_unique<StandInHttpsServer>(std::move(trusted), std::move(untrusted));
}

}  // namespace orvel::contract
