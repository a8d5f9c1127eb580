// The address parser: absolute addresses split by the generic syntax and written in one
// normalised form (scheme and host in lower case, no default port, dot segments removed, unsafe
// characters escaped), the same form as the stand-in's.
#include <vector>

#include "platform/system_facilities.h"
#include "platform/text.h"
#include "platform/uri_form.h"

namespace orvel::windows {
namespace {

bool IsAlpha(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsHex(char c) { return IsDigit(c) || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'); }
bool IsUnreserved(char c) {
  return IsAlpha(c) || IsDigit(c) || c == '-' || c == '.' || c == '_' || c == '~';
}
bool IsSubDelimiter(char c) {
  return std::string_view("!$&'()*+,;=").find(c) != std::string_view::npos;
}

// Compares exactly, so the scheme must be in lower case already. The -1 means that the scheme has
// no default port, and it can't collide with a written port.
int DefaultPort(std::string_view scheme) {
  if (scheme == "https" || scheme == "wss") return 443;
  if (scheme == "http" || scheme == "ws") return 80;
  if (scheme == "ftp") return 21;
  return -1;
}

// Keeps a stack of segments: ".." drops the latest one, or nothing at the root, and "." adds
// nothing. A dot segment at the very end leaves an empty segment so that the closing slash
// survives: "/a/b/../c" becomes "/a/c", and "/a/b/.." becomes "/a/". The segments are views into
// the argument, which must live until the result is joined.
std::string RemoveDotSegments(std::string_view path) {
  std::vector<std::string_view> segments;
  std::size_t start = 1;  // the path begins with "/"
  while (true) {
    const std::size_t slash = path.find('/', start);
    const std::string_view segment = path.substr(
        start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
    const bool last = slash == std::string_view::npos;
    if (segment == "..") {
      if (!segments.empty()) segments.pop_back();
      if (last) segments.push_back("");
    } else if (segment == ".") {
      if (last) segments.push_back("");
    } else {
      segments.push_back(segment);
    }
    if (last) break;
    start = slash + 1;
  }
  std::string result;
  for (const auto segment : segments) (result += '/') += segment;
  return result.empty() ? "/" : result;
}

// Accepts either a bracketed literal, checked for its characters only and not for a well-formed
// IPv6 address, or a name of unreserved characters, sub-delimiters and complete percent escapes.
// Bytes outside ASCII are refused here, not escaped.
bool ValidHost(std::string_view host) {
  if (host.empty()) return false;
  if (host.front() == '[') {
    if (host.back() != ']' || host.size() < 3) return false;
    for (const char c : host.substr(1, host.size() - 2)) {
      if (!IsHex(c) && c != ':' && c != '.') return false;
    }
    return true;
  }
  for (std::size_t i = 0; i < host.size(); ++i) {
    const char c = host[i];
    if (c == '%') {
      if (i + 2 >= host.size() || !IsHex(host[i + 1]) || !IsHex(host[i + 2])) return false;
    } else if (!IsUnreserved(c) && !IsSubDelimiter(c)) {
      return false;
    }
  }
  return true;
}

class GenericUriParser final : public UriParser {
 public:
  std::optional<Uri> ParseAbsolute(std::string_view text) override {
    for (const char c : text) {
      // Without the cast, a signed char would make the bytes of non-ASCII UTF-8 negative, and they
      // would be refused as control characters.
      if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F || c == ' ') return std::nullopt;
    }
    Uri uri;
    const std::size_t colon = text.find(':');
    if (colon == std::string_view::npos || colon == 0 || !IsAlpha(text[0])) return std::nullopt;
    for (const char c : text.substr(0, colon)) {
      if (!IsAlpha(c) && !IsDigit(c) && c != '+' && c != '-' && c != '.') return std::nullopt;
    }
    uri.scheme = AsciiLower(text.substr(0, colon));
    std::string_view rest = text.substr(colon + 1);
    // Only addresses with an authority are taken, so "mailto:someone" ends here.
    if (rest.substr(0, 2) != "//") return std::nullopt;
    rest.remove_prefix(2);

    const std::size_t authority_end = rest.find_first_of("/?#");
    std::string_view authority = rest.substr(0, authority_end);
    rest =
        authority_end == std::string_view::npos ? std::string_view() : rest.substr(authority_end);
    // The last "@" ends the user information; an earlier one belongs to it.
    const std::size_t at = authority.rfind('@');
    if (at != std::string_view::npos) {
      uri.user_info = EscapeUnsafeAddressCharacters(authority.substr(0, at));
      authority.remove_prefix(at + 1);
    }
    const std::size_t port_colon = authority.rfind(':');
    std::string_view host = authority;
    const int default_port = DefaultPort(uri.scheme);
    uri.port = default_port;
    // A colon with a "]" somewhere after it lies inside a bracketed host and starts no port:
    // "[::1]" has none, while "[::1]:8080" is split before 8080. A colon with nothing behind it
    // keeps the default port.
    if (port_colon != std::string_view::npos &&
        authority.find(']', port_colon) == std::string_view::npos) {
      host = authority.substr(0, port_colon);
      const std::string_view port = authority.substr(port_colon + 1);
      if (!port.empty()) {
        // Five digits give at most 99999, which fits an int, so the range test below can't be
        // fooled by overflow.
        if (port.size() > 5) return std::nullopt;
        int value = 0;
        for (const char c : port) {
          if (!IsDigit(c)) return std::nullopt;
          value = value * 10 + (c - '0');
        }
        if (value > 65535) return std::nullopt;
        uri.port = value;
      }
    }
    if (!ValidHost(host)) return std::nullopt;
    uri.host = AsciiLower(host);

    // The fragment comes off before the query because it may hold a "?" of its own: "/p#a?b" has
    // the fragment "a?b" and no query.
    const std::size_t fragment_start = rest.find('#');
    if (fragment_start != std::string_view::npos) {
      uri.fragment = EscapeUnsafeAddressCharacters(rest.substr(fragment_start + 1));
      rest = rest.substr(0, fragment_start);
    }
    const std::size_t query_start = rest.find('?');
    if (query_start != std::string_view::npos) {
      uri.query = EscapeUnsafeAddressCharacters(rest.substr(query_start + 1));
      rest = rest.substr(0, query_start);
    }
    // What is left is empty or begins with "/", as RemoveDotSegments needs.
    uri.path = RemoveDotSegments(rest.empty() ? "/" : EscapeUnsafeAddressCharacters(rest));

    const bool port_written = uri.port != default_port && uri.port >= 0;
    uri.absolute = WriteNormalisedAddress(uri, port_written ? ":" + std::to_string(uri.port) : "");
    // The -1 has to last until the port text is decided. Without a default, an unwritten port and
    // a written ":0" both end as 0 here, but only the second shows in the absolute form.
    if (uri.port < 0) uri.port = 0;
    return uri;
  }
};

}  // namespace
}  // namespace orvel::windows

namespace orvel::backend {

std::unique_ptr<UriParser> CreateUriParser() {
  return std::make_unique<windows::GenericUriParser>();
}

}  // namespace orvel::backend
