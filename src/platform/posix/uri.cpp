// Addresses through libcurl's URL parser.
#include <curl/curl.h>

#include <memory>

#include "platform/system_facilities.h"
#include "platform/text.h"
#include "platform/uri_form.h"

namespace orvel::posix {
namespace {

struct UrlDeleter {
  void operator()(CURLU* url) const { curl_url_cleanup(url); }
};
struct TextDeleter {
  void operator()(char* text) const { curl_free(text); }
};

// One part of the parsed address; empty when the address has none.
std::string GetPart(CURLU* url, CURLUPart part, unsigned int flags = 0) {
  char* raw = nullptr;
  if (curl_url_get(url, part, &raw, flags) != CURLUE_OK) return "";
  const std::unique_ptr<char, TextDeleter> owned(raw);
  return raw == nullptr ? "" : std::string(raw);
}

int EffectivePort(CURLU* url) {
  const std::string port = GetPart(url, CURLUPART_PORT, CURLU_DEFAULT_PORT);
  return port.empty() ? -1 : std::stoi(port);
}

// The port is written only when it is not the scheme's default.
std::string WrittenPort(CURLU* url) {
  const std::string port = GetPart(url, CURLUPART_PORT, CURLU_NO_DEFAULT_PORT);
  return port.empty() ? "" : ":" + port;
}

std::string UserInfo(CURLU* url) {
  std::string user_info = GetPart(url, CURLUPART_USER);
  char* password = nullptr;
  if (curl_url_get(url, CURLUPART_PASSWORD, &password, 0) == CURLUE_OK) {
    const std::unique_ptr<char, TextDeleter> owned(password);
    user_info += ":" + std::string(password);
  }
  return user_info;
}

// libcurl also takes "https:/host" and "https:///host"; an absolute address names its
// authority after exactly two slashes.
bool HasAuthority(std::string_view text) {
  const std::size_t colon = text.find(':');
  if (colon == std::string_view::npos || text.substr(colon + 1, 2) != "//") return false;
  const std::string_view rest = text.substr(colon + 3);
  return !rest.empty() && rest.front() != '/' && rest.front() != '\\';
}

class CurlUriParser final : public UriParser {
 public:
  std::optional<Uri> ParseAbsolute(std::string_view text) override {
    // libcurl reads the text only up to a NUL, which no address holds.
    if (!HasAuthority(text) || text.find('\0') != std::string_view::npos) return std::nullopt;
    const std::unique_ptr<CURLU, UrlDeleter> url(curl_url());
    if (!url) throw std::bad_alloc();
    // Without a default scheme, a relative reference is refused.
    if (curl_url_set(url.get(), CURLUPART_URL, std::string(text).c_str(),
                     CURLU_NON_SUPPORT_SCHEME) != CURLUE_OK) {
      return std::nullopt;
    }
    Uri uri;
    uri.scheme = AsciiLower(GetPart(url.get(), CURLUPART_SCHEME));
    uri.user_info = UserInfo(url.get());
    uri.host = AsciiLower(GetPart(url.get(), CURLUPART_HOST));
    uri.port = EffectivePort(url.get());
    // libcurl keeps bytes outside ASCII and a few unsafe characters as written; they are
    // escaped here so that every part is in its escaped form.
    uri.path = EscapeUnsafeAddressCharacters(GetPart(url.get(), CURLUPART_PATH));
    if (uri.path.empty()) uri.path = "/";
    uri.query = EscapeUnsafeAddressCharacters(GetPart(url.get(), CURLUPART_QUERY));
    uri.fragment = EscapeUnsafeAddressCharacters(GetPart(url.get(), CURLUPART_FRAGMENT));
    if (uri.scheme.empty() || uri.host.empty()) return std::nullopt;

    uri.absolute = WriteNormalisedAddress(uri, WrittenPort(url.get()));
    return uri;
  }
};

}  // namespace
}  // namespace orvel::posix

namespace orvel::backend {

std::unique_ptr<UriParser> CreateUriParser() { return std::make_unique<posix::CurlUriParser>(); }

}  // namespace orvel::backend
