/*
 * Prepares and joins the text of an address; neither function calls the other, so the parts must
 * already be escaped and normalised when they are joined.
 */
#include "platform/uri_form.h"

namespace orvel {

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

std::string WriteNormalisedAddress(const Uri& parts, std::string_view port_text) {
  std::string text = parts.scheme + "://";
  if (!parts.user_info.empty()) text += parts.user_info + "@";
  text += parts.host;
  text += port_text;
  text += parts.path;
  if (!parts.query.empty()) text += "?" + parts.query;
  if (!parts.fragment.empty()) text += "#" + parts.fragment;
  return text;
}

}  // namespace orvel
