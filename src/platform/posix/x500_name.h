// Distinguished names written as Windows writes X.500 text (CertNameToStr, CERT_X500_NAME_STR).
#pragma once

#include <openssl/x509.h>

#include <string>

namespace orvel::posix {

// The dotted text of an object identifier, whatever its length.
std::string DottedText(const ASN1_OBJECT* object);

// The relative names in their encoded order, separated by ", ", the attributes of one relative
// name joined by " + ", each as short name "=" value; a value is quoted when it holds special
// characters or white space at either end.
std::string WindowsX500Text(const X509_NAME* name);

}  // namespace orvel::posix
