#include "platform/uri_form.h"

#include <vector>

namespace orvel {

int DefaultPort(std::string_view scheme) {
  if (scheme == "https" || scheme == "wss") return 443;
  if (scheme == "http" || scheme == "ws") return 80;
  if (scheme == "ftp") return 21;
  return -1;
}

std::string EscapeUnsafeAddressCharacters(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  static constexpr std::string_view kUnsafe = "\"<>\\^`{|}";
  std::string escaped;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    // "%" is not in the set, so an existing escape is not escaped again: "a b%20" becomes
    // "a%20b%20".
    if (byte <= 0x20 || byte >= 0x7F || kUnsafe.find(c) != std::string_view::npos) {
      escaped += {'%', kHex[byte >> 4], kHex[byte & 0xF]};
    } else {
      escaped.push_back(c);
    }
  }
  return escaped;
}

std::string RemoveDotSegments(std::string_view path) {
  std::vector<std::string_view> segments;
  std::size_t start = 1;  // past the leading "/"
  while (true) {
    const std::size_t slash = path.find('/', start);
    const bool last = slash == std::string_view::npos;
    const std::string_view segment =
        path.substr(start, last ? std::string_view::npos : slash - start);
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

std::string WriteNormalisedAddress(const Uri& parts) {
  std::string text = parts.scheme + "://";
  if (!parts.user_info.empty()) text += parts.user_info + "@";
  text += parts.host;
  if (parts.port != DefaultPort(parts.scheme)) text += ":" + std::to_string(parts.port);
  text += parts.path;
  if (!parts.query.empty()) text += "?" + parts.query;
  if (!parts.fragment.empty()) text += "#" + parts.fragment;
  return text;
}

}  // namespace orvel
