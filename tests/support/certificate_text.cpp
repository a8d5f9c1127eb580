/*
 * Turns certificate bytes into Base64 and PEM text and loads fixture files, with the encoding
 * written out by hand.
 */
#include "support/certificate_text.h"

#include <fstream>
#include <iterator>
#include <stdexcept>

namespace orvel::test_support {

std::string Base64Lines(const Bytes& der) {
  constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string text;
  for (std::size_t i = 0; i < der.size(); i += 3) {
    const std::size_t count = std::min<std::size_t>(3, der.size() - i);
    std::uint32_t group = 0;
    for (std::size_t j = 0; j < 3; ++j) group = group << 8 | (j < count ? der[i + j] : 0u);
    // A group of count bytes gives count + 1 characters, then padding. The two bytes 30 03 become
    // the group 0x300300, whose six-bit values 12, 0 and 12 give "MAM=".
    for (std::size_t j = 0; j < 4; ++j) {
      text.push_back(j <= count ? kAlphabet[(group >> (18 - 6 * j)) & 0x3F] : '=');
    }
  }
  std::string lines;
  for (std::size_t i = 0; i < text.size(); i += 64) lines += text.substr(i, 64) + "\n";
  return lines;
}

std::string Pem(const Bytes& der, const std::string& label) {
  return "-----BEGIN " + label + "-----\n" + Base64Lines(der) + "-----END " + label + "-----\n";
}

Bytes AsBytes(const std::string& text) { return Bytes(text.begin(), text.end()); }

Bytes ReadFixture(const std::string& relative) {
  std::ifstream file(ORVEL_TEST_FIXTURES "/" + relative, std::ios::binary);
  Bytes bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  // A file that cannot be opened simply reads as no bytes, so an empty result stands for a missing
  // fixture; an empty fixture is refused too.
  if (bytes.empty()) throw std::runtime_error("no fixture " + relative);
  return bytes;
}

Bytes PublisherCertificate() { return ReadFixture("publisher/OrvelPrivateDevelopment.cer"); }

}  // namespace orvel::test_support
