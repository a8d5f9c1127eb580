// X.509 reading through crypt32 and the local machine's Trusted People store.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>

#include "platform/failure.h"
#include "platform/platform.h"
#include "platform/windows/win32.h"
#include "windows_test_support.h"

namespace orvel {
namespace {

using testing::RunningUnderWine;

std::vector<std::uint8_t> ReadFixture(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  EXPECT_TRUE(file) << path;
  return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(file), {});
}

std::vector<std::uint8_t> PublisherDer() {
  return ReadFixture(ORVEL_TEST_FIXTURES "/publisher/OrvelPrivateDevelopment.cer");
}

std::vector<std::uint8_t> Bytes(const std::string& text) {
  return std::vector<std::uint8_t>(text.begin(), text.end());
}

std::string Base64(const std::vector<std::uint8_t>& der, DWORD flags) {
  DWORD size = 0;
  CryptBinaryToStringA(der.data(), static_cast<DWORD>(der.size()), flags, nullptr, &size);
  std::string text(size, '\0');
  CryptBinaryToStringA(der.data(), static_cast<DWORD>(der.size()), flags, text.data(), &size);
  text.resize(size);
  return text;
}

// The certificate saved from a memory store as PKCS#7: a container, never plain.
std::vector<std::uint8_t> Pkcs7(const std::vector<std::uint8_t>& der) {
  HCERTSTORE store = CertOpenStore(CERT_STORE_PROV_MEMORY, 0, 0, 0, nullptr);
  CertAddEncodedCertificateToStore(store, X509_ASN_ENCODING, der.data(),
                                   static_cast<DWORD>(der.size()), CERT_STORE_ADD_ALWAYS, nullptr);
  CRYPT_DATA_BLOB blob{};
  std::vector<std::uint8_t> bytes;
  for (int pass = 0; pass < 2; ++pass) {  // the size, then the bytes
    EXPECT_TRUE(CertSaveStore(store, X509_ASN_ENCODING | PKCS_7_ASN_ENCODING,
                              CERT_STORE_SAVE_AS_PKCS7, CERT_STORE_SAVE_TO_MEMORY, &blob, 0));
    bytes.resize(blob.cbData);
    blob.pbData = bytes.data();
  }
  CertCloseStore(store, 0);
  return bytes;
}

class WindowsCertificatesTest : public ::testing::Test {
 protected:
  std::unique_ptr<Platform> platform_ = CreateSystemPlatform();
  Certificates& certificates_ = platform_->certificates();
  std::vector<std::uint8_t> der_ = PublisherDer();
};

TEST_F(WindowsCertificatesTest, ReadsThePublisherCertificate) {
  ASSERT_FALSE(der_.empty());
  const auto certificate = certificates_.Decode(der_);
  const std::vector<std::uint8_t> thumbprint = certificate->Sha1Thumbprint();
  ASSERT_EQ(thumbprint.size(), 20u);
  EXPECT_EQ(thumbprint[0], 0x83);
  EXPECT_EQ(thumbprint[19], 0x7B);
  EXPECT_EQ(certificate->Subject(), "CN=Orvel Private Development");
  EXPECT_FALSE(certificate->HasPrivateKey());
  EXPECT_LT(certificate->NotBefore(), certificate->NotAfter());
  EXPECT_EQ(certificate->Encoding(), der_);
  const auto extensions = certificate->Extensions();
  const auto usage = std::find_if(extensions.begin(), extensions.end(),
                                  [](const auto& e) { return e.oid == "2.5.29.37"; });
  ASSERT_NE(usage, extensions.end());
  // SEQUENCE { OID 1.3.6.1.5.5.7.3.3 (code signing) }
  const std::vector<std::uint8_t> code_signing{0x30, 0x0A, 0x06, 0x08, 0x2B, 0x06,
                                               0x01, 0x05, 0x05, 0x07, 0x03, 0x03};
  EXPECT_EQ(usage->value, code_signing);
}

TEST_F(WindowsCertificatesTest, TakesBase64TextWithAndWithoutArmour) {
  for (const DWORD flags : {CRYPT_STRING_BASE64, CRYPT_STRING_BASE64HEADER}) {
    const auto certificate = certificates_.Decode(Bytes(Base64(der_, flags)));
    EXPECT_EQ(certificate->Encoding(), der_) << flags;
  }
}

TEST_F(WindowsCertificatesTest, RefusesContainersAndOtherBytes) {
  const std::vector<std::vector<std::uint8_t>> refused{
      {},
      Bytes("not a certificate"),
      Pkcs7(der_),
      ReadFixture(ORVEL_WINDOWS_TEST_FIXTURES "/publisher-in-container.p12"),
      std::vector<std::uint8_t>(der_.begin(), der_.end() - 1)};
  for (const auto& bytes : refused) {
    EXPECT_THROW(certificates_.Decode(bytes), CryptographicFailure) << bytes.size() << " bytes";
  }
}

bool Holds(CertificateStore& store, const std::vector<std::uint8_t>& der) {
  const auto snapshot = store.Snapshot();
  return std::any_of(snapshot.begin(), snapshot.end(),
                     [&](const auto& entry) { return entry->Encoding() == der; });
}

TEST_F(WindowsCertificatesTest, TheMachineStoreTakesAndGivesUpTheCertificate) {
  const auto certificate = certificates_.Decode(der_);
  const auto read_only = [&] {
    return Holds(*certificates_.OpenMachineTrustedPeople(StoreAccess::kReadOnly), der_);
  };
  // One change per open store, as the child modes make them: Wine loses an entry that is
  // replaced through the handle that added it, and never writes a removal back.
  for (int round = 0; round < 2; ++round) {  // the second add replaces the entry
    const auto store = certificates_.OpenMachineTrustedPeople(StoreAccess::kReadWrite);
    store->Add(*certificate);
    EXPECT_TRUE(Holds(*store, der_));
  }
  EXPECT_TRUE(read_only());
  {
    const auto store = certificates_.OpenMachineTrustedPeople(StoreAccess::kReadWrite);
    store->Remove(*certificate);
    EXPECT_FALSE(Holds(*store, der_));
    store->Remove(*certificate);  // nothing there any more: no failure
  }
  if (!RunningUnderWine()) {
    EXPECT_FALSE(read_only());
  }
}

}  // namespace
}  // namespace orvel
