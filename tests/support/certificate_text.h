// Certificate bytes and their text forms for the suites of every build: no certificate library.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace orvel::test_support {

using Bytes = std::vector<std::uint8_t>;

// Base64 of the bytes in lines of 64 characters, and the same inside PEM armour.
std::string Base64Lines(const Bytes& der);
std::string Pem(const Bytes& der, const std::string& label = "CERTIFICATE");
Bytes AsBytes(const std::string& text);

// The whole content of a file of tests/fixtures, by its path below that folder.
Bytes ReadFixture(const std::string& relative);

// The publisher certificate checked in beside the tests.
Bytes PublisherCertificate();

}  // namespace orvel::test_support
