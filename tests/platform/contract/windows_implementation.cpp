// The Windows backend, and the contract cases that Wine cannot show, each with the reason.
// tests/windows/README.md lists the same.
#include "contract/implementation.h"

namespace orvel::contract {

Implementation SystemImplementation() {
  return {"Windows",
          CreateSystemPlatform,
          {
              {"XmlEncodingContract.TakesTheEncodingFromTheMarkOrTheDeclaration/"
               "Utf16BigEndianDeclared",
               "Wine's XmlLite reads no big-endian UTF-16: it finds no root element."},
              {"XmlEncodingContract.TakesTheEncodingFromTheMarkOrTheDeclaration/Latin1Declared",
               "Wine's XmlLite knows no encoding beside UTF-8 and UTF-16 and refuses the name "
               "ISO-8859-1."},
              {"XmlRefusalContract.IsAnXmlFailure/UnboundPrefix",
               "Wine's XmlLite accepts a prefix that no namespace declaration binds."},
              {"XmlCapContract.CountsDecodedCharacters/Utf16AtTheCap",
               "Wine's XmlLite crashes on a UTF-16 document of more than about 4,000 characters."},
              {"XmlCapContract.CountsDecodedCharacters/Utf16PairsAtTheCap",
               "Wine's XmlLite crashes on a UTF-16 document of more than about 4,000 characters."},
          }};
}

}  // namespace orvel::contract
