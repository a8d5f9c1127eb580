// The test update server (tests/e2e/update_server.py) on 127.0.0.1:443, inside a network and
// mount namespace of this test process alone: there the approved host resolves to 127.0.0.1
// and a CA made for the test stands in for the system's CA bundle, so the real HTTPS client
// runs unchanged.
#pragma once

#include <sys/types.h>

#include <memory>
#include <string>
#include <vector>

namespace orvel::test_support {

class LoopbackUpdateServer {
 public:
  // Who issued the server's certificate: the CA that stands in for the system's bundle, or
  // another that nobody trusts.
  enum class Issuer { kTrustedCa, kUntrustedCa };
  // Nothing, with the reason, when this process cannot have namespaces of its own.
  static std::unique_ptr<LoopbackUpdateServer> Start(const std::string& rules_json,
                                                     std::string& why_not, int port = 443,
                                                     Issuer issuer = Issuer::kTrustedCa);
  ~LoopbackUpdateServer();
  LoopbackUpdateServer(const LoopbackUpdateServer&) = delete;
  LoopbackUpdateServer& operator=(const LoopbackUpdateServer&) = delete;

  // The rules that the server answers by from its next request on.
  void SetRules(const std::string& rules_json) const;
  // Puts a file under the served folder; the path begins with "/".
  void WriteFile(const std::string& path, const std::string& content) const;
  // "GET /path" for each request the server has seen, in order.
  std::vector<std::string> Requests() const;
  // The test CA, for clients outside the installer.
  std::string CaFile() const;
  const std::string& folder() const { return folder_; }

 private:
  LoopbackUpdateServer(std::string folder, pid_t process)
      : folder_(std::move(folder)), process_(process) {}

  std::string folder_;
  pid_t process_;
};

}  // namespace orvel::test_support
