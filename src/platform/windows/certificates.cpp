// X.509 certificates through crypt32, and the local machine's Trusted People store.
#include "platform/certificate_text.h"
#include "platform/failure.h"
#include "platform/system_facilities.h"
#include "platform/windows/file_time.h"
#include "platform/windows/loaded_libraries.h"
#include "platform/windows/owned.h"
#include "platform/windows/wide_text.h"
#include "platform/windows/windows_failure.h"

namespace orvel::windows {
namespace {

constexpr DWORD kEncodings = X509_ASN_ENCODING | PKCS_7_ASN_ENCODING;

inline void FreeContext(PCCERT_CONTEXT context) { Crypt32().CertFreeCertificateContext(context); }
inline void CloseStore(HCERTSTORE store) { Crypt32().CertCloseStore(store, 0); }
using OwnedContext = Owned<PCCERT_CONTEXT, FreeContext>;
using OwnedStore = Owned<HCERTSTORE, CloseStore>;

// Reads the thread's last error itself, so it must be called directly after the failing call,
// before another system call can replace the code.
[[noreturn]] void ThrowCryptographicError() { ThrowError<CryptographicFailure>(GetLastError()); }

class Win32Certificate final : public Certificate {
 public:
  // Takes over the reference without adding one; the caller must pass a context that it owns.
  explicit Win32Certificate(OwnedContext context) : context_(std::move(context)) {}

  // Lends the context without a new reference; it stays valid while this certificate lives.
  // ContextOf duplicates it to get one of its own.
  PCCERT_CONTEXT context() const { return context_.get(); }

  std::vector<std::uint8_t> Sha1Thumbprint() const override {
    std::vector<std::uint8_t> digest(20);
    DWORD size = static_cast<DWORD>(digest.size());
    if (!Crypt32().CertGetCertificateContextProperty(context_.get(), CERT_SHA1_HASH_PROP_ID,
                                                     digest.data(), &size)) {
      ThrowCryptographicError();
    }
    digest.resize(size);
    return digest;
  }

  std::string Subject() const override {
    CERT_NAME_BLOB* name = &context_->pCertInfo->Subject;
    const DWORD length =
        Crypt32().CertNameToStrW(X509_ASN_ENCODING, name, CERT_X500_NAME_STR, nullptr, 0);
    std::wstring text(length, L'\0');
    Crypt32().CertNameToStrW(X509_ASN_ENCODING, name, CERT_X500_NAME_STR, text.data(), length);
    if (!text.empty()) text.pop_back();  // the terminating NUL
    return ToUtf8(text);
  }

  bool HasPrivateKey() const override {
    DWORD size = 0;
    return Crypt32().CertGetCertificateContextProperty(context_.get(), CERT_KEY_PROV_INFO_PROP_ID,
                                                       nullptr, &size) != FALSE;
  }

  std::chrono::system_clock::time_point NotBefore() const override {
    return FileTimeToTimePoint(context_->pCertInfo->NotBefore);
  }
  std::chrono::system_clock::time_point NotAfter() const override {
    return FileTimeToTimePoint(context_->pCertInfo->NotAfter);
  }

  std::vector<CertificateExtension> Extensions() const override {
    std::vector<CertificateExtension> extensions;
    const CERT_INFO& info = *context_->pCertInfo;
    // The value bytes are copied out of the context. A certificate without extensions has a count
    // of 0 and gives an empty list.
    for (DWORD i = 0; i < info.cExtension; ++i) {
      const CERT_EXTENSION& extension = info.rgExtension[i];
      extensions.push_back(CertificateExtension{
          extension.pszObjId, extension.fCritical != FALSE,
          std::vector<std::uint8_t>(extension.Value.pbData,
                                    extension.Value.pbData + extension.Value.cbData)});
    }
    return extensions;
  }

  std::vector<std::uint8_t> Encoding() const override {
    // A copy of the encoded certificate. ContextOf rebuilds a context from these bytes for
    // certificates of another class.
    return std::vector<std::uint8_t>(context_->pbCertEncoded,
                                     context_->pbCertEncoded + context_->cbCertEncoded);
  }

 private:
  OwnedContext context_;
};

// The system's context of a certificate: its own, or one made anew from its encoding.
OwnedContext ContextOf(const Certificate& certificate) {
  if (const auto* own = dynamic_cast<const Win32Certificate*>(&certificate)) {
    return OwnedContext(Crypt32().CertDuplicateCertificateContext(own->context()));
  }
  const std::vector<std::uint8_t> encoding = certificate.Encoding();
  OwnedContext context(Crypt32().CertCreateCertificateContext(kEncodings, encoding.data(),
                                                              static_cast<DWORD>(encoding.size())));
  if (!context) ThrowCryptographicError();
  return context;
}

class Win32CertificateStore final : public CertificateStore {
 public:
  explicit Win32CertificateStore(OwnedStore store) : store_(std::move(store)) {}

  std::vector<std::unique_ptr<Certificate>> Snapshot() override {
    std::vector<std::unique_ptr<Certificate>> certificates;
    for (PCCERT_CONTEXT entry = Crypt32().CertEnumCertificatesInStore(store_.get(), nullptr);
         entry != nullptr; entry = Crypt32().CertEnumCertificatesInStore(store_.get(), entry)) {
      try {
        certificates.push_back(std::make_unique<Win32Certificate>(
            OwnedContext(Crypt32().CertDuplicateCertificateContext(entry))));
      } catch (...) {
        Crypt32().CertFreeCertificateContext(
            entry);  // the walk's own reference, which it frees as it goes
        throw;
      }
    }
    return certificates;
  }

  void Add(const Certificate& certificate) override {
    const OwnedContext context = ContextOf(certificate);
    if (!Crypt32().CertAddCertificateContextToStore(
            store_.get(), context.get(), CERT_STORE_ADD_REPLACE_EXISTING_INHERIT_PROPERTIES,
            nullptr)) {
      ThrowCryptographicError();
    }
  }

  void Remove(const Certificate& certificate) override {
    const OwnedContext context = ContextOf(certificate);
    PCCERT_CONTEXT entry = Crypt32().CertFindCertificateInStore(
        store_.get(), kEncodings, 0, CERT_FIND_EXISTING, context.get(), nullptr);
    if (entry == nullptr) return;
    // The deletion frees the entry's context, whether it succeeds or not.
    if (!Crypt32().CertDeleteCertificateFromStore(entry)) ThrowCryptographicError();
  }

 private:
  OwnedStore store_;
};

// The certificate that is exactly these bytes; nothing when they are none.
std::unique_ptr<Certificate> FromDer(std::span<const std::uint8_t> der) {
  if (!IsOneDerElement(der)) return nullptr;
  OwnedContext context(Crypt32().CertCreateCertificateContext(X509_ASN_ENCODING, der.data(),
                                                              static_cast<DWORD>(der.size())));
  if (!context) return nullptr;
  return std::make_unique<Win32Certificate>(std::move(context));
}

class Win32Certificates final : public Certificates {
 public:
  // One plain certificate, as DER or its Base64 text; a container, a list or bytes after the
  // certificate are none, which crypt32 alone would take as its first certificate.
  std::unique_ptr<Certificate> Decode(std::span<const std::uint8_t> bytes) override {
    if (bytes.empty()) throw CryptographicFailure("The certificate is empty.");
    if (auto certificate = FromDer(bytes)) return certificate;
    const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    if (const auto der = DecodeCertificateText(text)) {
      if (auto certificate = FromDer(*der)) return certificate;
    }
    ThrowError<CryptographicFailure>(static_cast<DWORD>(CRYPT_E_NO_MATCH));
  }

  std::unique_ptr<CertificateStore> OpenMachineTrustedPeople(StoreAccess access) override {
    const bool read_only = access == StoreAccess::kReadOnly;
    OwnedStore store(Crypt32().CertOpenStore(
        CERT_STORE_PROV_SYSTEM_W, 0, 0,
        CERT_SYSTEM_STORE_LOCAL_MACHINE | (read_only ? CERT_STORE_READONLY_FLAG : 0),
        L"TrustedPeople"));
    if (!store) ThrowCryptographicError();
    // Later snapshots then see changes made by other processes.
    if (!read_only)
      Crypt32().CertControlStore(store.get(), 0, CERT_STORE_CTRL_AUTO_RESYNC, nullptr);
    return std::make_unique<Win32CertificateStore>(std::move(store));
  }
};

}  // namespace
}  // namespace orvel::windows

namespace orvel::backend {

std::unique_ptr<Certificates> CreateCertificates() {
  return std::make_unique<windows::Win32Certificates>();
}

}  // namespace orvel::backend
