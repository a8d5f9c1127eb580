/*
 * Decodes a DER certificate and keeps both the parsed form and the bytes it came from. The name,
 * dates and extensions are read from the parsed form, while the thumbprint is computed over the
 * kept bytes. Input that does not decode gives null, but a date or digest that fails later raises
 * a CryptographicFailure.
 */
#include "platform/posix/x509_certificate.h"

#include <openssl/asn1.h>
#include <openssl/evp.h>
#include <openssl/objects.h>
#include <openssl/x509v3.h>

#include <ctime>
#include <string>

#include "platform/failure.h"
#include "platform/posix/x500_name.h"

namespace orvel::posix {
namespace {

std::chrono::system_clock::time_point ToTimePoint(const ASN1_TIME* time) {
  std::tm parts{};
  // The null check matters because ASN1_TIME_to_tm takes a null time to mean the current time.
  if (time == nullptr || ASN1_TIME_to_tm(time, &parts) != 1) {
    throw CryptographicFailure("The certificate's validity period could not be read.");
  }
  using namespace std::chrono;
  // std::tm counts years from 1900 and months from 0, so tm_year 124 with tm_mon 1 is February
  // 2024.
  const sys_days date = year{parts.tm_year + 1900} /
                        month{static_cast<unsigned>(parts.tm_mon + 1)} /
                        day{static_cast<unsigned>(parts.tm_mday)};
  const sys_seconds instant =
      date + hours{parts.tm_hour} + minutes{parts.tm_min} + seconds{parts.tm_sec};
  // The clock counts nanoseconds and so spans only the years 1678 to 2262; an instant beyond
  // (9999 stands for "no well-defined end") stays at that end and keeps its order against now.
  using Instant = system_clock::time_point;
  // Compared in whole seconds, rounded inwards, because turning a far instant into nanoseconds for
  // the comparison would overflow.
  if (instant > floor<seconds>(Instant::max())) return Instant::max();
  if (instant < ceil<seconds>(Instant::min())) return Instant::min();
  return instant;
}

}  // namespace

std::unique_ptr<X509Certificate> X509Certificate::FromDer(std::span<const std::uint8_t> der) {
  if (der.empty()) return nullptr;
  const unsigned char* next = der.data();
  X509Pointer x509(d2i_X509(nullptr, &next, static_cast<long>(der.size())));
  // d2i_X509 moves next past the bytes it has read, so bytes left over after the certificate show
  // as a pointer short of the end.
  if (!x509 || next != der.data() + der.size()) return nullptr;
  return std::make_unique<X509Certificate>(std::move(x509),
                                           std::vector<std::uint8_t>(der.begin(), der.end()));
}

std::vector<std::uint8_t> X509Certificate::Sha1Thumbprint() const {
  // Sized for the largest digest OpenSSL has; SHA-1 fills 20 bytes, and the resize cuts the rest.
  std::vector<std::uint8_t> digest(EVP_MAX_MD_SIZE);
  unsigned int length = 0;
  if (EVP_Digest(encoding_.data(), encoding_.size(), digest.data(), &length, EVP_sha1(), nullptr) !=
      1) {
    throw CryptographicFailure("The certificate's thumbprint could not be computed.");
  }
  digest.resize(length);
  return digest;
}

std::string X509Certificate::Subject() const {
  return WindowsX500Text(X509_get_subject_name(x509_.get()));
}

std::chrono::system_clock::time_point X509Certificate::NotBefore() const {
  return ToTimePoint(X509_get0_notBefore(x509_.get()));
}

std::chrono::system_clock::time_point X509Certificate::NotAfter() const {
  return ToTimePoint(X509_get0_notAfter(x509_.get()));
}

std::vector<CertificateExtension> X509Certificate::Extensions() const {
  std::vector<CertificateExtension> extensions;
  for (int i = 0; i < X509_get_ext_count(x509_.get()); ++i) {
    // The extension and its value still belong to the certificate, so nothing is freed here, and
    // the bytes are copied so that the result can outlive it.
    X509_EXTENSION* extension = X509_get_ext(x509_.get(), i);
    const ASN1_OCTET_STRING* value = X509_EXTENSION_get_data(extension);
    const unsigned char* data = ASN1_STRING_get0_data(value);
    extensions.push_back(
        CertificateExtension{DottedText(X509_EXTENSION_get_object(extension)),
                             X509_EXTENSION_get_critical(extension) > 0,
                             std::vector<std::uint8_t>(data, data + ASN1_STRING_length(value))});
  }
  return extensions;
}

}  // namespace orvel::posix
