// Writes the certificate fixtures of the certificates contract suite into the folder it is
// given: certificates with the subjects and extensions the cases read, and containers and other
// objects that are no plain certificate. Both backends read the same files, so the cases need no
// certificate maker of their own on Windows.
#include <openssl/asn1.h>

#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "support/test_certificates.h"

namespace orvel::test_support {
namespace {

struct Fixture {
  std::string name;
  Bytes bytes;
};

Bytes WithSubject(std::vector<NameAttribute> subject) {
  CertificateRecipe recipe;
  recipe.subject = std::move(subject);
  return MakeCertificate(recipe);
}

// An identifier whose dotted text is far longer than any the name writer keeps on hand.
std::string LongOid() {
  std::string oid = "1.3.6.1.4.1";
  for (int i = 0; i < 30; ++i) oid += ".123456789";
  return oid;
}

Bytes OutOfClockRange() {
  CertificateRecipe recipe;
  recipe.not_before_text = "16000101000000Z";
  recipe.not_after_text = "99991231235959Z";
  return MakeCertificate(recipe);
}

Bytes WithExtensions() {
  CertificateRecipe recipe;
  recipe.extensions = {{"2.5.29.37", true, {0x01, 0x02, 0x03}},
                       ExtendedKeyUsage({"1.3.6.1.5.5.7.3.3"}),
                       {"1.2.3.4.5", false, {0x05, 0x00}}};
  return MakeCertificate(recipe);
}

std::vector<Fixture> Fixtures() {
  const Bytes publisher = PublisherCertificate();
  return {
      {"subject-CommonName.cer", WithSubject({{"CN", "Orvel Private Development"}})},
      {"subject-InEncodedOrder.cer",
       WithSubject({{"C", "NZ"}, {"O", "Orvel"}, {"CN", "Orvel Private Development"}})},
      {"subject-ShortNames.cer",
       WithSubject({{"OU", "a"}, {"L", "b"}, {"ST", "c"}, {"emailAddress", "d@e"}, {"DC", "f"}})},
      {"subject-MultiValued.cer", WithSubject({{"CN", "a"}, {"O", "b", 0, true}})},
      {"subject-SpecialCharactersQuoted.cer", WithSubject({{"CN", "a, b"}, {"O", "x=y"}})},
      {"subject-QuotesDoubled.cer", WithSubject({{"CN", "say \"hi\"; bye"}})},
      {"subject-EdgeSpaceQuoted.cer", WithSubject({{"CN", " Orvel"}})},
      {"subject-BmpString.cer",
       WithSubject({{"CN", std::string("\0O\0r\0v\0e\0l", 10), V_ASN1_BMPSTRING}})},
      {"subject-PrintableString.cer", WithSubject({{"CN", "Orvel", V_ASN1_PRINTABLESTRING}})},
      {"subject-UnknownAttribute.cer", WithSubject({{"1.2.3.4", "x", V_ASN1_UTF8STRING}})},
      {"subject-LongUnknownAttribute.cer", WithSubject({{LongOid(), "x", V_ASN1_UTF8STRING}})},
      {"validity-beyond-the-clock.cer", OutOfClockRange()},
      {"extensions.cer", WithExtensions()},
      {"other.cer", MakeCertificate({})},
      {"publisher.p7b", Pkcs7Holding(publisher)},
      {"publisher.p12", Pkcs12Holding(publisher)},
      {"revocation-list.crl", RevocationList()},
      {"request.csr", CertificateRequest()},
  };
}

}  // namespace
}  // namespace orvel::test_support

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: " << argv[0] << " FOLDER\n";
    return 2;
  }
  for (const auto& fixture : orvel::test_support::Fixtures()) {
    std::ofstream file(std::string(argv[1]) + "/" + fixture.name, std::ios::binary);
    file.write(reinterpret_cast<const char*>(fixture.bytes.data()),
               static_cast<std::streamsize>(fixture.bytes.size()));
    if (!file) {
      std::cerr << "cannot write " << fixture.name << "\n";
      return 1;
    }
  }
  return 0;
}
