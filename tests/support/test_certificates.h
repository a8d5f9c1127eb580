// Certificates and other X.509 objects made with OpenSSL at test time.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/certificates.h"
#include "support/certificate_text.h"

namespace orvel::test_support {

// One attribute of a name: its short name or dotted identifier, its value, and the ASN.1 string
// type (V_ASN1_*) in which the value's bytes are stored as given, or 0 for UTF-8 text that
// OpenSSL encodes as it chooses.
struct NameAttribute {
  std::string type;
  std::string value;
  int string_type = 0;
  // Joins the attribute before it in one relative name.
  bool same_relative_name = false;
};

struct CertificateRecipe {
  std::vector<NameAttribute> subject{{"CN", "Orvel Private Development"}};
  std::chrono::system_clock::time_point not_before =
      std::chrono::system_clock::now() - std::chrono::hours{24};
  std::chrono::system_clock::time_point not_after =
      std::chrono::system_clock::now() + std::chrono::hours{24};
  // When set, the ASN.1 text of a time that the clock cannot hold ("99991231235959Z"), in place
  // of the instant above.
  std::string not_before_text;
  std::string not_after_text;
  // Each value is the DER inside the extension's OCTET STRING, stored unchecked.
  std::vector<CertificateExtension> extensions;
};

// The DER encoding of a self-signed certificate made to the recipe.
Bytes MakeCertificate(const CertificateRecipe& recipe);

// An Extended Key Usage value listing these dotted identifiers.
CertificateExtension ExtendedKeyUsage(const std::vector<std::string>& usages);

// The SHA-1 digest of the bytes, as 40 upper-case hexadecimal digits.
std::string Sha1Hex(const Bytes& bytes);

// Containers and other objects that are not a plain certificate.
Bytes Pkcs7Holding(const Bytes& certificate);
Bytes Pkcs12Holding(const Bytes& certificate);
Bytes RevocationList();
Bytes CertificateRequest();

}  // namespace orvel::test_support
