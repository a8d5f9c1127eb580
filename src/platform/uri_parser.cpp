#include "platform/uri_parser.h"

#include "platform/text.h"
#include "platform/uri_form.h"

namespace orvel {
namespace {

constexpr int kHighestPort = 65535;

bool IsAlpha(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsHex(char c) { return IsDigit(c) || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'); }

bool AllOf(std::string_view text, bool (*test)(char)) {
  for (const char c : text) {
    if (!test(c)) return false;
  }
  return true;
}

bool IsSchemeCharacter(char c) {
  return IsAlpha(c) || IsDigit(c) || c == '+' || c == '-' || c == '.';
}

// A host name takes the characters of a DNS name and "_" and "~". A percent-escape is refused, not
// decoded: the host given is then the host written, the one the approved host is compared with,
// and the normalised form cannot decode to another host when it is read again.
bool IsHostNameCharacter(char c) {
  return IsAlpha(c) || IsDigit(c) || c == '-' || c == '.' || c == '_' || c == '~';
}

// Four decimal octets without leading zeros.
bool IsIpv4Address(std::string_view text) {
  for (int octet = 0; octet < 4; ++octet) {
    const std::size_t dot = text.find('.');
    if ((dot == std::string_view::npos) != (octet == 3)) return false;
    const std::string_view digits = text.substr(0, dot);
    if (digits.empty() || digits.size() > 3 || !AllOf(digits, IsDigit) ||
        (digits.size() > 1 && digits[0] == '0') || std::stoi(std::string(digits)) > 255) {
      return false;
    }
    text.remove_prefix(octet == 3 ? text.size() : dot + 1);
  }
  return true;
}

// Eight groups of one to four hexadecimal digits, the last two possibly an IPv4 address, and
// one run of groups possibly left out as "::". No zone.
bool IsIpv6Address(std::string_view text) {
  int groups = 0;
  bool compressed = text.starts_with("::");
  std::size_t at = compressed ? 2 : 0;
  while (at < text.size()) {
    const std::size_t colon = text.find(':', at);
    const std::string_view group =
        text.substr(at, colon == std::string_view::npos ? colon : colon - at);
    if (colon == std::string_view::npos && group.find('.') != std::string_view::npos) {
      if (!IsIpv4Address(group)) return false;
      groups += 2;
      break;
    }
    if (group.empty() || group.size() > 4 || !AllOf(group, IsHex)) return false;
    ++groups;
    if (colon == std::string_view::npos) break;
    at = colon + 1;
    if (at == text.size()) return false;  // a single trailing ":"
    if (text[at] == ':') {
      if (compressed) return false;
      compressed = true;
      ++at;
    }
  }
  return compressed ? groups <= 7 : groups == 8;
}

bool IsHost(std::string_view host) {
  if (host.starts_with('[')) {
    return host.size() > 2 && host.ends_with(']') && IsIpv6Address(host.substr(1, host.size() - 2));
  }
  return !host.empty() && AllOf(host, IsHostNameCharacter);
}

// Decimal digits of a value up to 65535; leading zeros allowed.
std::optional<int> ParsePort(std::string_view digits) {
  int value = 0;
  for (const char c : digits) {
    if (!IsDigit(c)) return std::nullopt;
    value = value * 10 + (c - '0');
    if (value > kHighestPort) return std::nullopt;
  }
  return value;
}

// The address's parts, and its normalised form; nothing when the authority breaks the syntax.
class GenericUriParser final : public UriParser {
 public:
  std::optional<Uri> ParseAbsolute(std::string_view text) override {
    for (const char c : text) {
      const auto byte = static_cast<unsigned char>(c);
      if (byte <= 0x20 || byte == 0x7F) return std::nullopt;  // controls, space and NUL
    }
    Uri uri;
    const std::size_t colon = text.find(':');
    const std::string_view scheme = text.substr(0, colon);
    if (colon == std::string_view::npos || scheme.empty() || !IsAlpha(scheme[0]) ||
        !AllOf(scheme, IsSchemeCharacter)) {
      return std::nullopt;
    }
    uri.scheme = AsciiLower(scheme);
    std::string_view rest = text.substr(colon + 1);
    if (!rest.starts_with("//")) return std::nullopt;
    rest.remove_prefix(2);

    const std::size_t authority_end = rest.find_first_of("/?#");
    if (!ReadAuthority(rest.substr(0, authority_end), uri)) return std::nullopt;
    rest =
        authority_end == std::string_view::npos ? std::string_view() : rest.substr(authority_end);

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
    uri.path = RemoveDotSegments(rest.empty() ? "/" : EscapeUnsafeAddressCharacters(rest));
    uri.absolute = WriteNormalisedAddress(uri);
    return uri;
  }

 private:
  // [user information "@"] host [":" [port]]. The user information holds no "@": with two,
  // which one ends it would be a guess.
  static bool ReadAuthority(std::string_view authority, Uri& uri) {
    const std::size_t at = authority.find('@');
    if (at != std::string_view::npos) {
      if (authority.find('@', at + 1) != std::string_view::npos) return false;
      uri.user_info = EscapeUnsafeAddressCharacters(authority.substr(0, at));
      authority.remove_prefix(at + 1);
    }
    const std::size_t host_end =
        authority.starts_with('[') ? authority.find(']') + 1 : authority.find(':');
    if (host_end == 0) return false;  // "[" without "]"
    const std::string_view host = authority.substr(0, host_end);
    if (!IsHost(host)) return false;
    uri.host = AsciiLower(host);
    uri.port = DefaultPort(uri.scheme);
    if (host_end >= authority.size()) return true;
    if (authority[host_end] != ':') return false;
    const std::string_view port = authority.substr(host_end + 1);
    if (port.empty()) return true;
    const std::optional<int> value = ParsePort(port);
    if (!value) return false;
    uri.port = *value;
    return true;
  }
};

}  // namespace

std::unique_ptr<UriParser> CreateUriParser() { return std::make_unique<GenericUriParser>(); }

}  // namespace orvel
