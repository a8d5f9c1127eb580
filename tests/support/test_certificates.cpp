/*
 * Makes X.509 objects in memory with OpenSSL and returns each one as DER bytes. A maker fills an
 * OpenSSL object held by an owning pointer, signs it if it is a certificate, revocation list or
 * request, and passes it to Encode. Signing comes after the fields are set, because the signature
 * covers their encoding. The two container makers take a certificate as DER and parse it back
 * first. A failed Check throws, and unwinding then frees the objects made so far. The functions
 * share no state, and each signed object gets a new key, so its bytes differ from one run to the
 * next.
 */
#include "support/test_certificates.h"

#include <openssl/evp.h>
#include <openssl/pkcs12.h>
#include <openssl/pkcs7.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <memory>
#include <stdexcept>

namespace orvel::test_support {
namespace {

// The free function is a template argument, so the deleter holds no data and an Owned pointer
// needs none passed to it. unique_ptr does not call the deleter for a null pointer.
template <typename T, void (*Free)(T*)>
struct Deleter {
  void operator()(T* object) const { Free(object); }
};
template <typename T, void (*Free)(T*)>
using Owned = std::unique_ptr<T, Deleter<T, Free>>;

using Key = Owned<EVP_PKEY, EVP_PKEY_free>;
using Certificate509 = Owned<X509, X509_free>;

// The text completes a sentence: Check(false, "sign") throws "OpenSSL could not sign".
void Check(bool ok, const char* what) {
  if (!ok) throw std::runtime_error(std::string("OpenSSL could not ") + what);
}

Key NewKey() {
  Key key(EVP_EC_gen("P-256"));
  Check(key != nullptr, "make a key");
  return key;
}

// Calls the i2d function twice: a null output only measures, and the second call writes into a
// buffer of exactly that size. A length of zero or less means failure. An empty usage list still
// passes, since an empty SEQUENCE takes two bytes.
template <typename T>
Bytes Encode(const T* object, int (*encode)(const T*, unsigned char**)) {
  const int length = encode(object, nullptr);
  Check(length > 0, "encode");
  Bytes bytes(static_cast<std::size_t>(length));
  // The encoder moves this pointer past what it wrote, so it gets a variable of its own.
  unsigned char* next = bytes.data();
  encode(object, &next);
  return bytes;
}

Certificate509 Parse(const Bytes& der) {
  const unsigned char* next = der.data();
  Certificate509 certificate(d2i_X509(nullptr, &next, static_cast<long>(der.size())));
  Check(certificate != nullptr, "read the certificate back");
  return certificate;
}

// A position of -1 appends; otherwise it is the zero-based index of the new entry.
void AddAttribute(X509_NAME* name, const NameAttribute& attribute, int position) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(attribute.value.data());
  // The length is passed explicitly because a value may hold zero bytes: "Orvel" as a BMPString is
  // 10 bytes and starts with one.
  const int length = static_cast<int>(attribute.value.size());
  // -1 puts the entry in the relative name of the entry before it, and 0 starts a new one. {CN=a},
  // {O=b, joined} thus gives one relative name with two attributes.
  const int set = attribute.same_relative_name ? -1 : 0;
  const int type = attribute.string_type != 0 ? attribute.string_type : MBSTRING_UTF8;
  Check(X509_NAME_add_entry_by_txt(name, attribute.type.c_str(), type, bytes, length, position,
                                   set) == 1,
        "add a name attribute");
}

// A non-empty text wins over the time point. The field belongs to the certificate and is changed
// in place.
void SetTime(ASN1_TIME* field, std::chrono::system_clock::time_point time,
             const std::string& text) {
  Check(text.empty() ? ASN1_TIME_set(field, std::chrono::system_clock::to_time_t(time)) != nullptr
                     : ASN1_TIME_set_string(field, text.c_str()) == 1,
        "set a time");
}

}  // namespace

Bytes MakeCertificate(const CertificateRecipe& recipe) {
  const Key key = NewKey();
  Certificate509 certificate(X509_new());
  // Versions count from zero, so 2 means v3, the version that allows extensions.
  Check(X509_set_version(certificate.get(), 2) == 1, "set the version");
  ASN1_INTEGER_set(X509_get_serialNumber(certificate.get()), 0x4F52);
  // This points into the certificate, which keeps ownership, so the loop edits the subject
  // directly.
  X509_NAME* name = X509_get_subject_name(certificate.get());
  for (std::size_t i = 0; i < recipe.subject.size(); ++i) {
    AddAttribute(name, recipe.subject[i], static_cast<int>(i));
  }
  // The name is copied, so this must follow the loop. An issuer equal to the subject makes the
  // certificate self-issued.
  Check(X509_set_issuer_name(certificate.get(), name) == 1, "set the issuer");
  SetTime(X509_getm_notBefore(certificate.get()), recipe.not_before, recipe.not_before_text);
  SetTime(X509_getm_notAfter(certificate.get()), recipe.not_after, recipe.not_after_text);
  Check(X509_set_pubkey(certificate.get(), key.get()) == 1, "set the key");
  for (const auto& extension : recipe.extensions) {
    // The 1 accepts dotted numbers only, not names. A null result is caught by the Check below.
    Owned<ASN1_OBJECT, ASN1_OBJECT_free> oid(OBJ_txt2obj(extension.oid.c_str(), 1));
    Owned<ASN1_OCTET_STRING, ASN1_OCTET_STRING_free> value(ASN1_OCTET_STRING_new());
    Check(oid && value &&
              ASN1_OCTET_STRING_set(value.get(), extension.value.data(),
                                    static_cast<int>(extension.value.size())) == 1,
          "make an extension value");
    // OpenSSL copies the identifier and value here and the extension when it is added, so all
    // three locals can be freed on each pass. Adding at -1 keeps the recipe's order, and a
    // repeated identifier is added again.
    Owned<X509_EXTENSION, X509_EXTENSION_free> made(
        X509_EXTENSION_create_by_OBJ(nullptr, oid.get(), extension.critical, value.get()));
    Check(made && X509_add_ext(certificate.get(), made.get(), -1) == 1, "add an extension");
  }
  Check(X509_sign(certificate.get(), key.get(), EVP_sha256()) > 0, "sign");
  return Encode(certificate.get(), i2d_X509);
}

CertificateExtension ExtendedKeyUsage(const std::vector<std::string>& usages) {
  Owned<EXTENDED_KEY_USAGE, EXTENDED_KEY_USAGE_free> list(EXTENDED_KEY_USAGE_new());
  for (const auto& usage : usages) {
    // A raw pointer, because a successful push hands the object to the list, which frees it with
    // its other elements.
    ASN1_OBJECT* oid = OBJ_txt2obj(usage.c_str(), 1);
    Check(oid != nullptr && sk_ASN1_OBJECT_push(list.get(), oid) > 0, "list a usage");
  }
  return CertificateExtension{"2.5.29.37", false, Encode(list.get(), i2d_EXTENDED_KEY_USAGE)};
}

std::string Sha1Hex(const Bytes& bytes) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  Check(EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha1(), nullptr) == 1,
        "digest");
  constexpr char kDigits[] = "0123456789ABCDEF";
  std::string hex;
  for (unsigned int i = 0; i < length; ++i) {
    // The high half comes first: 0xA7 gives index 10, then 7, so "A7".
    hex.push_back(kDigits[digest[i] >> 4]);
    hex.push_back(kDigits[digest[i] & 0x0F]);
  }
  return hex;
}

// The type must be set first, since the content and the certificate go into the part that belongs
// to that type. No signer is added, so the container just carries the certificate.
Bytes Pkcs7Holding(const Bytes& certificate) {
  const Certificate509 parsed = Parse(certificate);
  Owned<PKCS7, PKCS7_free> container(PKCS7_new());
  Check(PKCS7_set_type(container.get(), NID_pkcs7_signed) == 1 &&
            PKCS7_content_new(container.get(), NID_pkcs7_data) == 1 &&
            PKCS7_add_certificate(container.get(), parsed.get()) == 1,
        "make a PKCS#7 container");
  return Encode(container.get(), i2d_PKCS7);
}

Bytes Pkcs12Holding(const Bytes& certificate) {
  const Certificate509 parsed = Parse(certificate);
  // With no key and no further certificates, this certificate is the only item. The zeros leave
  // algorithms and iteration counts to OpenSSL's defaults.
  Owned<PKCS12, PKCS12_free> container(
      PKCS12_create("", "Orvel", nullptr, parsed.get(), nullptr, 0, 0, 0, 0, 0));
  Check(container != nullptr, "make a PKCS#12 container");
  return Encode(container.get(), i2d_PKCS12);
}

Bytes RevocationList() {
  const Key key = NewKey();
  Owned<X509_CRL, X509_CRL_free> list(X509_CRL_new());
  Owned<X509_NAME, X509_NAME_free> issuer(X509_NAME_new());
  AddAttribute(issuer.get(), {"CN", "Orvel Private Development"}, -1);
  Owned<ASN1_TIME, ASN1_TIME_free> now(ASN1_TIME_set(nullptr, std::time(nullptr)));
  // Version 1 means v2, again counted from zero. The issuer and time are copied, so their owners
  // still free them. No revoked entry is added.
  Check(X509_CRL_set_version(list.get(), 1) == 1 &&
            X509_CRL_set_issuer_name(list.get(), issuer.get()) == 1 &&
            X509_CRL_set1_lastUpdate(list.get(), now.get()) == 1 &&
            X509_CRL_sign(list.get(), key.get(), EVP_sha256()) > 0,
        "make a revocation list");
  return Encode(list.get(), i2d_X509_CRL);
}

// The request is signed with the key it carries, after the subject and key are set.
Bytes CertificateRequest() {
  const Key key = NewKey();
  Owned<X509_REQ, X509_REQ_free> request(X509_REQ_new());
  AddAttribute(X509_REQ_get_subject_name(request.get()), {"CN", "Orvel Private Development"}, -1);
  Check(X509_REQ_set_pubkey(request.get(), key.get()) == 1 &&
            X509_REQ_sign(request.get(), key.get(), EVP_sha256()) > 0,
        "make a certificate request");
  return Encode(request.get(), i2d_X509_REQ);
}

}  // namespace orvel::test_support
