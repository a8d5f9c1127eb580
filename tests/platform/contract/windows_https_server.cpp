// The Windows backend's server: the one that tests/windows/sandbox.sh runs for the whole test
// program, which reads its rules from ORVEL_TEST_HTTPS_RULES at each request and logs the
// requests in ORVEL_TEST_HTTPS_LOG (both paths as Wine shows them).
#include <cstdlib>
#include <fstream>
#include <stdexcept>

#include "contract/https_test_server.h"

namespace orvel::contract {
namespace {

std::vector<std::string> ReadLines(const std::string& path) {
  std::ifstream log(path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(log, line);) lines.push_back(line);
  return lines;
}

class SandboxHttpsServer final : public HttpsTestServer {
 public:
  SandboxHttpsServer(std::string rules, std::string log)
      : rules_(std::move(rules)), log_(std::move(log)) {
    earlier_ = ReadLines(log_).size();
  }
  void Serve(const std::string& rules_json) override {
    std::ofstream file(rules_, std::ios::binary | std::ios::trunc);
    file << rules_json;
    file.close();
    if (!file) throw std::runtime_error("could not write the server's rules to " + rules_);
  }
  std::vector<std::string> Requests() const override {
    std::vector<std::string> lines = ReadLines(log_);
    lines.erase(lines.begin(),
                lines.begin() + static_cast<std::ptrdiff_t>(std::min(earlier_, lines.size())));
    return lines;
  }

 private:
  std::string rules_;
  std::string log_;
  std::size_t earlier_ = 0;
};

}  // namespace

std::unique_ptr<HttpsTestServer> StartHttpsTestServer(std::string& why_not) {
  const char* rules = std::getenv("ORVEL_TEST_HTTPS_RULES");
  const char* log = std::getenv("ORVEL_TEST_HTTPS_LOG");
  if (rules == nullptr || *rules == '\0' || log == nullptr || *log == '\0') {
    why_not = "no test server (tests/windows/run.sh provides one)";
    return nullptr;
  }
  auto server = std::make_unique<SandboxHttpsServer>(rules, log);
  server->Serve("{}");
  return server;
}

}  // namespace orvel::contract
