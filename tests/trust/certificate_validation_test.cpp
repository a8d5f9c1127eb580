// The identity check with the stand-in's real certificate reader, on the checked-in publisher
// certificate and on certificates made at test time.
#include <gtest/gtest.h>
#include <openssl/asn1.h>

#include "platform/failure.h"
#include "support/fake_platform.h"
#include "support/test_certificates.h"
#include "trust/certificate_identity.h"
#include "trust/pinned_identity.h"

namespace orvel {
namespace {

using std::chrono::hours;
using std::chrono::seconds;
using test_support::AsBytes;
using test_support::Bytes;
using test_support::CertificateRecipe;

// Object identifiers for the usage extension of the made certificates. The identity check asks for
// the first; the second serves as a usage that is not enough.
constexpr char kCodeSigning[] = "1.3.6.1.5.5.7.3.3";
constexpr char kServerAuth[] = "1.3.6.1.5.5.7.3.1";

// A platform whose certificate reader is the stand-in's own.
class RealReaderTest : public ::testing::Test {
 protected:
  // Only decoding goes to the real reader. The clock stays the fake one, so each test chooses the
  // moment at which a real certificate is judged.
  RealReaderTest() {
    platform_.fake_certificates.decode = [this](std::span<const std::uint8_t> bytes) {
      return platform_.system().certificates().Decode(bytes);
    };
  }
  test_support::FakePlatform platform_;
};

TEST_F(RealReaderTest, ThePublisherCertificatePassesInEachForm) {
  const Bytes der = test_support::PublisherCertificate();
  // Decoded separately to supply the start date and the thumbprint to compare with. Setting the
  // clock from the certificate itself keeps the test independent of the day it runs.
  const auto reference = platform_.system().certificates().Decode(der);
  platform_.fake_clock.now = reference->NotBefore();  // a start equal to now passes
  for (const Bytes& form :
       {der, AsBytes(test_support::Base64Lines(der)), AsBytes(test_support::Pem(der))}) {
    const auto certificate = ValidateCertificate(platform_, form);
    EXPECT_EQ(certificate->Sha1Thumbprint(), reference->Sha1Thumbprint());
    // Whichever form was read, the encoding must come back as the binary DER and not as the text
    // that was passed in. The exact look compares encodings, so a text form kept here would never
    // match.
    EXPECT_EQ(certificate->Encoding(), der);
  }
}

TEST_F(RealReaderTest, ThePublisherCertificateFailsOnceItsEndIsNow) {
  const Bytes der = test_support::PublisherCertificate();
  // The end itself is already outside the validity: at a time equal to NotAfter the check refuses.
  platform_.fake_clock.now = platform_.system().certificates().Decode(der)->NotAfter();
  EXPECT_THROW(ValidateCertificate(platform_, der), InvalidOperationFailure);
}

// Each container does hold the right certificate, but the reader must not unpack it. The expected
// type shows that decoding refuses, before any identity test runs; empty input ends the same way.
TEST_F(RealReaderTest, ContainersOfThePublisherCertificateAreRefused) {
  const Bytes der = test_support::PublisherCertificate();
  for (const Bytes& container :
       {test_support::Pkcs7Holding(der), test_support::Pkcs12Holding(der), Bytes{}}) {
    EXPECT_THROW(ValidateCertificate(platform_, container), CryptographicFailure);
  }
}

TEST_F(RealReaderTest, AnyOtherCertificateFailsTheThumbprintTest) {
  // No thumbprint is passed, so the default expected one applies. MadeCertificateTest instead
  // hands in the hash of the certificate it has just made.
  EXPECT_THROW(ValidateCertificate(platform_, test_support::MakeCertificate({})),
               InvalidOperationFailure);
}

// A change to the recipe and the expected end. kFailsATest stands for InvalidOperationFailure,
// where the certificate was read but refused; kDoesNotDecode stands for CryptographicFailure,
// where some part could not be read.
struct MadeCase {
  const char* name;
  std::function<void(CertificateRecipe&)> change;
  enum { kPasses, kFailsATest, kDoesNotDecode } outcome;
};
void PrintTo(const MadeCase& test, std::ostream* out) { *out << test.name; }

// Certificates made now, checked against their own thumbprint, so that every later test shows.
class MadeCertificateTest : public RealReaderTest,
                            public ::testing::WithParamInterface<MadeCase> {};

TEST_P(MadeCertificateTest, MeetsTheIdentityTests) {
  CertificateRecipe recipe;
  // The starting recipe passes, so a case needs to state only its one difference. The change runs
  // afterwards and may replace or clear this extension.
  recipe.extensions = {test_support::ExtendedKeyUsage({kCodeSigning})};
  GetParam().change(recipe);
  // The validity cases count from the system clock, so the fake clock has to agree with it. Their
  // margin of one hour dwarfs the time that passes between the two readings.
  platform_.fake_clock.now = std::chrono::system_clock::now();
  const Bytes der = test_support::MakeCertificate(recipe);
  // Must be taken from the finished encoding, since every change to the recipe changes the hash.
  // With a matching thumbprint the first test passes and the later ones decide.
  const std::string thumbprint = test_support::Sha1Hex(der);
  switch (GetParam().outcome) {
    case MadeCase::kPasses:
      EXPECT_NE(ValidateCertificate(platform_, der, thumbprint), nullptr);
      break;
    case MadeCase::kFailsATest:
      EXPECT_THROW(ValidateCertificate(platform_, der, thumbprint), InvalidOperationFailure);
      break;
    case MadeCase::kDoesNotDecode:
      EXPECT_THROW(ValidateCertificate(platform_, der, thumbprint), CryptographicFailure);
      break;
  }
}

// Each case leaves the thumbprint correct, so a refusal comes from subject, usage or validity. The
// last one uses the date by which X.509 marks a certificate without a well-defined end; it must
// read as a far future time and pass.
INSTANTIATE_TEST_SUITE_P(
    Recipes, MadeCertificateTest,
    ::testing::Values(
        MadeCase{"AsMade", [](CertificateRecipe&) {}, MadeCase::kPasses},
        MadeCase{"CommonNameAsBmpString",
                 [](CertificateRecipe& r) {
                   const std::string name = "Orvel Private Development";
                   std::string bmp;
                   // BMPString holds two bytes for each character, high byte first, so 'O' becomes
                   // 00 4F and the 25 characters become 50 bytes. The string(1, '\0') is needed
                   // because a "\0" literal would add nothing. Passing shows that the subject is
                   // compared as decoded text, not as encoded bytes.
                   for (const char c : name) bmp += std::string(1, '\0') + c;
                   r.subject = {{"CN", bmp, V_ASN1_BMPSTRING}};
                 },
                 MadeCase::kPasses},
        MadeCase{"FurtherSubjectAttribute",
                 [](CertificateRecipe& r) {
                   r.subject.push_back({"O", "Orvel"});
                 },
                 MadeCase::kFailsATest},
        MadeCase{"SubjectInOtherCase",
                 [](CertificateRecipe& r) {
                   r.subject = {{"CN", "ORVEL PRIVATE DEVELOPMENT"}};
                 },
                 MadeCase::kFailsATest},
        MadeCase{"NoUsage", [](CertificateRecipe& r) { r.extensions.clear(); },
                 MadeCase::kFailsATest},
        MadeCase{"OtherUsagesOnly",
                 [](CertificateRecipe& r) {
                   // The second identifier is the standard's "any usage" entry. It does not count
                   // as code signing, which has to be named explicitly.
                   r.extensions = {test_support::ExtendedKeyUsage({kServerAuth, "2.5.29.37.0"})};
                 },
                 MadeCase::kFailsATest},
        MadeCase{"CodeSigningAmongOthers",
                 [](CertificateRecipe& r) {
                   // Code signing comes second within one extension, so the whole list has to be
                   // searched and not just its first entry.
                   r.extensions = {test_support::ExtendedKeyUsage({kServerAuth, kCodeSigning})};
                 },
                 MadeCase::kPasses},
        MadeCase{"UndecodableUsage",
                 [](CertificateRecipe& r) {
                   // The usage value is malformed, so the failure is of the decoding kind although
                   // the certificate around it can be made and hashed.
                   r.extensions = {{"2.5.29.37", false, {0x30, 0x05}}};
                 },
                 MadeCase::kDoesNotDecode},
        MadeCase{"NotYetValid",
                 [](CertificateRecipe& r) {
                   r.not_before = std::chrono::system_clock::now() + hours{1};
                 },
                 MadeCase::kFailsATest},
        MadeCase{
            "Expired",
            [](CertificateRecipe& r) { r.not_after = std::chrono::system_clock::now() - hours{1}; },
            MadeCase::kFailsATest},
        MadeCase{"NoWellDefinedEnd",
                 [](CertificateRecipe& r) { r.not_after_text = "99991231235959Z"; },
                 MadeCase::kPasses}),
    [](const auto& test_case) { return std::string(test_case.param.name); });

}  // namespace
}  // namespace orvel
