#include "platform/posix/certificate_reader.h"

#include <string_view>

#include "platform/certificate_text.h"
#include "platform/failure.h"
#include "platform/posix/x509_certificate.h"

namespace orvel::posix {

std::unique_ptr<Certificate> ReadCertificate(std::span<const std::uint8_t> bytes) {
  if (auto certificate = X509Certificate::FromDer(bytes)) return certificate;
  const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  if (const auto decoded = DecodeCertificateText(text)) {
    if (auto certificate = X509Certificate::FromDer(*decoded)) return certificate;
  }
  throw CryptographicFailure("Cannot find the requested object.");
}

}  // namespace orvel::posix
