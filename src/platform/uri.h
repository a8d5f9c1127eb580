// Absolute addresses, as the address parser splits and normalises them.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace orvel {

struct Uri {
  std::string scheme;     // lower case
  std::string user_info;  // empty when absent
  std::string host;       // lower case; a name of letters, digits, "-", ".", "_" and "~", or an
                          // IPv6 literal in brackets; never a percent-escape
  // The effective port: the written one, else the scheme's default (443 for https and wss, 80
  // for http and ws, 21 for ftp), else -1, which no written port can be.
  int port = -1;
  std::string path;      // normalised and escaped, at least "/"
  std::string query;     // without "?", empty when absent
  std::string fragment;  // without "#", empty when absent
  // The normalised absolute form: scheme and host in lower case, no default port, dot
  // segments removed, unsafe characters escaped. Parsing it again gives the same address.
  std::string absolute;

  friend bool operator==(const Uri& a, const Uri& b) { return a.absolute == b.absolute; }
};

class UriParser {
 public:
  virtual ~UriParser() = default;
  // Parses an absolute address; nothing when the text is not one.
  virtual std::optional<Uri> ParseAbsolute(std::string_view text) = 0;
};

}  // namespace orvel
