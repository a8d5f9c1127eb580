// The local TLS server that the HTTPS contract runs against, for each implementation its own
// way of having one: tests/e2e/update_server.py with the case's rules, answering for the
// approved host on port 443 with a certificate of a CA the system trusts, on port 8443 with one
// of a CA it does not trust, and under the name wrong-name.test, which its certificate does not
// hold. Nothing listens on port 444.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace orvel::contract {

class HttpsTestServer {
 public:
  virtual ~HttpsTestServer() = default;
  // The rules that the server answers by from now on (see tests/e2e/update_server.py).
  virtual void Serve(const std::string& rules_json) = 0;
  // "GET /path" for each request the server has seen since it was started for this case.
  virtual std::vector<std::string> Requests() const = 0;
};

// The server, answering every request with 404 until it is given rules; nothing, with the
// reason, where this machine cannot have it.
std::unique_ptr<HttpsTestServer> StartHttpsTestServer(std::string& why_not);

}  // namespace orvel::contract
