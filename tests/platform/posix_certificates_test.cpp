// The stand-in's X.509 reader and Trusted People store against OpenSSL-made certificates and a
// real store folder.
#include <gtest/gtest.h>
#include <openssl/asn1.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/failure.h"
#include "platform/platform.h"
#include "support/expect_failure.h"
#include "support/test_certificates.h"

namespace orvel {
namespace {

namespace fs = std::filesystem;
using testing::AsBytes;
using testing::Bytes;
using testing::CertificateRecipe;
using testing::MakeCertificate;
using testing::NameAttribute;

// Sha1Thumbprint of the publisher certificate, in upper-case hex. It serves twice: as the value
// every accepted form must give, and as the name of the store's entry file. A different publisher
// certificate in the test support needs a new value here.
constexpr char kPublisherThumbprint[] = "83FCB0AAC56DE787C91689FDFE5DA272E55A847B";

// Writes two digits a byte, the high half first, so 0x83 becomes "83" and no bytes give an empty
// string. The digits are upper case because the result is compared as text with
// kPublisherThumbprint.
std::string Hex(const Bytes& bytes) {
  std::string hex;
  for (const auto byte : bytes)
    hex += "0123456789ABCDEF"[byte >> 4], hex += "0123456789ABCDEF"[byte & 15];
  return hex;
}

// Shared by the tests that decode one certificate and look at its properties; the refused inputs
// and the subject texts have parameterised suites of their own.
class PosixCertificateReaderTest : public ::testing::Test {
 protected:
  std::unique_ptr<Certificate> Read(const Bytes& bytes) {
    return platform_->certificates().Decode(bytes);
  }
  std::unique_ptr<Platform> platform_ = CreateSystemPlatform();
};

// Encoding() must be the DER bytes whatever form came in, and the thumbprint follows from them. A
// reader that kept the input as it was given would pass for the first form and fail for the other
// four.
TEST_F(PosixCertificateReaderTest, EveryAcceptedFormGivesTheSameEncodingAndThumbprint) {
  const Bytes der = testing::PublisherCertificate();
  const std::string base64 = testing::Base64Lines(der);
  std::string crlf_pem;
  // Turns each "\n" into "\r\n" and copies the other characters, which gives the PEM text as a
  // Windows editor would save it.
  for (const char c : testing::Pem(der))
    crlf_pem += c == '\n' ? std::string("\r\n") : std::string(1, c);
  std::string one_line = base64;
  // Takes out the line breaks, so the same Base64 text is also tried as one long line.
  std::erase(one_line, '\n');
  for (const Bytes& form :
       {der, AsBytes(base64), AsBytes(one_line), AsBytes(testing::Pem(der)), AsBytes(crlf_pem)}) {
    const auto certificate = Read(form);
    EXPECT_EQ(certificate->Encoding(), der);
    EXPECT_EQ(Hex(certificate->Sha1Thumbprint()), kPublisherThumbprint);
    EXPECT_EQ(certificate->Subject(), "CN=Orvel Private Development");
    EXPECT_FALSE(certificate->HasPrivateKey());
  }
}

// The first half of the pair names the case and becomes the test's suffix; the second half is the
// input given to Decode.
class PosixRefusedCertificateTest : public ::testing::TestWithParam<std::pair<const char*, Bytes>> {
};

// The message is the same for all inputs, whatever is wrong with them, so a caller cannot tell an
// empty file from a PKCS #7 container by the failure.
TEST_P(PosixRefusedCertificateTest, IsACryptographicFailure) {
  const auto platform = CreateSystemPlatform();
  testing::ExpectFailure<CryptographicFailure>("Cannot find the requested object.", [&] {
    platform->certificates().Decode(GetParam().second);
  });
}

// Works on its own copy, so the caller's certificate stays whole. The DER header still states the
// old length, which leaves the added zero outside the certificate: a reader that stops at the end
// of the structure without checking for leftovers would accept it.
Bytes WithTrailingByte(Bytes bytes) {
  bytes.push_back(0);
  return bytes;
}

// The opposite case: the DER header now promises one byte more than there is. The input must not
// be empty, because pop_back on an empty vector is undefined.
Bytes Truncated(Bytes bytes) {
  bytes.pop_back();
  return bytes;
}

// Three kinds of input: well-formed structures that are not a plain certificate (PKCS #7, PKCS
// #12, a revocation list, a request), a real certificate that was damaged, and text whose armour
// or content is wrong. Two certificates in one PEM text are refused too, rather than the first
// being taken.
std::vector<std::pair<const char*, Bytes>> RefusedInputs() {
  const Bytes der = testing::PublisherCertificate();
  const Bytes pkcs7 = testing::Pkcs7Holding(der);
  std::string bad_base64 = testing::Base64Lines(der);
  // Replaces one character with one outside the Base64 alphabet. The length stays the same, so
  // only the character itself can be the reason for the refusal.
  bad_base64[10] = '*';
  return {
      {"Empty", {}},
      {"Pkcs7", pkcs7},
      {"Pkcs7Pem", AsBytes(testing::Pem(pkcs7, "PKCS7"))},
      {"Pkcs7Base64", AsBytes(testing::Base64Lines(pkcs7))},
      {"Pkcs12", testing::Pkcs12Holding(der)},
      {"RevocationList", testing::RevocationList()},
      {"Request", testing::CertificateRequest()},
      {"TrailingByte", WithTrailingByte(der)},
      {"Truncated", Truncated(der)},
      {"BadBase64Character", AsBytes(bad_base64)},
      {"OtherArmour", AsBytes(testing::Pem(der, "TRUSTED CERTIFICATE"))},
      {"TwoCertificates", AsBytes(testing::Pem(der) + testing::Pem(der))},
      {"Text", AsBytes("not a certificate")},
  };
}

// GoogleTest builds the test name from this text, so the names in RefusedInputs must be unique and
// hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Inputs, PosixRefusedCertificateTest, ::testing::ValuesIn(RefusedInputs()),
                         [](const auto& test_case) { return std::string(test_case.param.first); });

// One subject, in the order in which its attributes are encoded, with the text expected for it.
// The texts are plain pointers, so what they point to must outlive the test run.
struct SubjectCase {
  const char* name;
  std::vector<NameAttribute> subject;
  const char* text;
};
// GoogleTest finds this overload by argument-dependent lookup and prints the case's name in its
// output, instead of a dump of the object's bytes.
void PrintTo(const SubjectCase& test, std::ostream* out) { *out << test.name; }

class PosixSubjectTextTest : public ::testing::TestWithParam<SubjectCase> {};

// The attributes go through a real encoding: they are put in a certificate, that is decoded again,
// and Subject() is read from the result. String types and the grouping of attributes are therefore
// tested as they stand in the DER.
TEST_P(PosixSubjectTextTest, IsWrittenAsWindowsWritesX500Names) {
  CertificateRecipe recipe;
  recipe.subject = GetParam().subject;
  const auto platform = CreateSystemPlatform();
  EXPECT_EQ(platform->certificates().Decode(MakeCertificate(recipe))->Subject(), GetParam().text);
}

// A BMPString holds two bytes a character, the high byte first, so five letters take ten bytes.
// The length must be given: without it the string would end at its leading zero byte and be empty.
const std::string kBmpName("\0O\0r\0v\0e\0l", 10);
// An identifier whose dotted text is far longer than any the name writer keeps on hand.
const std::string kLongOid = "1.3.6.1.4.1" + [] {
  // Each round adds ten characters, so thirty rounds make 300 and the whole identifier has 311
  // with the eleven of its prefix.
  std::string arcs;
  for (int i = 0; i < 30; ++i) arcs += ".123456789";
  return arcs;
}();
// SubjectCase keeps only a pointer to this text, so it is a constant of the namespace and not a
// temporary inside the case.
const std::string kLongOidText = "OID." + kLongOid + "=x";

// The rules these cases fix: attributes stay in encoded order, ST is written S and emailAddress E,
// and parts of one multi-valued name are joined by " + ". A value with a comma, an equals sign, a
// quote or an outer space is put in quotes, and quotes inside it are doubled: say "hi"; bye
// becomes "say ""hi""; bye". An attribute without a short name is written as OID. and its number.
INSTANTIATE_TEST_SUITE_P(
    Names, PosixSubjectTextTest,
    ::testing::Values(
        SubjectCase{
            "CommonName", {{"CN", "Orvel Private Development"}}, "CN=Orvel Private Development"},
        SubjectCase{"InEncodedOrder",
                    {{"C", "NZ"}, {"O", "Orvel"}, {"CN", "Orvel Private Development"}},
                    "C=NZ, O=Orvel, CN=Orvel Private Development"},
        SubjectCase{"ShortNames",
                    {{"OU", "a"}, {"L", "b"}, {"ST", "c"}, {"emailAddress", "d@e"}, {"DC", "f"}},
                    "OU=a, L=b, S=c, E=d@e, DC=f"},
        SubjectCase{"MultiValued", {{"CN", "a"}, {"O", "b", 0, true}}, "CN=a + O=b"},
        SubjectCase{
            "SpecialCharactersQuoted", {{"CN", "a, b"}, {"O", "x=y"}}, "CN=\"a, b\", O=\"x=y\""},
        SubjectCase{"QuotesDoubled", {{"CN", "say \"hi\"; bye"}}, "CN=\"say \"\"hi\"\"; bye\""},
        SubjectCase{"EdgeSpaceQuoted", {{"CN", " Orvel"}}, "CN=\" Orvel\""},
        SubjectCase{"BmpString", {{"CN", kBmpName, V_ASN1_BMPSTRING}}, "CN=Orvel"},
        SubjectCase{"PrintableString", {{"CN", "Orvel", V_ASN1_PRINTABLESTRING}}, "CN=Orvel"},
        SubjectCase{"UnknownAttribute", {{"1.2.3.4", "x", V_ASN1_UTF8STRING}}, "OID.1.2.3.4=x"},
        SubjectCase{
            "LongUnknownAttribute", {{kLongOid, "x", V_ASN1_UTF8STRING}}, kLongOidText.c_str()}),
    [](const auto& test_case) { return std::string(test_case.param.name); });

TEST_F(PosixCertificateReaderTest, ValidityIsReadAsUtcInstants) {
  using namespace std::chrono;
  CertificateRecipe recipe;
  // X.509 writes dates up to 2049 as UTCTime and later ones as GeneralizedTime, so the two ends of
  // this validity cover both forms. A reader that took the time as local time would be off by the
  // zone's offset wherever the machine is not on UTC.
  recipe.not_before = sys_days{2026y / 12 / 21} + 13h + 59min + 28s;
  recipe.not_after = sys_days{2109y / 2 / 9} + 13h + 59min + 28s;  // GeneralizedTime
  const auto certificate = Read(MakeCertificate(recipe));
  EXPECT_EQ(certificate->NotBefore(), recipe.not_before);
  EXPECT_EQ(certificate->NotAfter(), recipe.not_after);
}

// The clock spans only a few centuries; a certificate that names no real end (9999) or a start
// long ago keeps its order against every time the clock can tell.
TEST_F(PosixCertificateReaderTest, ValidityBeyondTheClocksRangeStandsAtItsEnds) {
  CertificateRecipe recipe;
  // Given as text because a system_clock time point cannot hold either date.
  recipe.not_before_text = "16000101000000Z";
  recipe.not_after_text = "99991231235959Z";
  const auto certificate = Read(MakeCertificate(recipe));
  // The ends of the range are expected, not a wrapped number: an overflowed 9999 could land in the
  // past and make a valid certificate look expired.
  EXPECT_EQ(certificate->NotBefore(), std::chrono::system_clock::time_point::min());
  EXPECT_EQ(certificate->NotAfter(), std::chrono::system_clock::time_point::max());
}

TEST_F(PosixCertificateReaderTest, ExtensionsKeepTheirOrderFlagsAndRawValues) {
  CertificateRecipe recipe;
  // Not a valid list of key usages, though it is stored under that extension's identifier. The
  // reader must hand the bytes over as they are; judging them is left to the caller.
  const Bytes undecodable = {0x01, 0x02, 0x03};
  recipe.extensions = {{"2.5.29.37", true, undecodable},
                       testing::ExtendedKeyUsage({"1.3.6.1.5.5.7.3.3"}),
                       {"1.2.3.4.5", false, {0x05, 0x00}}};
  const auto extensions = Read(MakeCertificate(recipe))->Extensions();
  // Stops the test on a wrong count, since the lines below index the list.
  ASSERT_EQ(extensions.size(), 3u);
  EXPECT_EQ(extensions[0].oid, "2.5.29.37");
  EXPECT_TRUE(extensions[0].critical);
  EXPECT_EQ(extensions[0].value, undecodable);
  EXPECT_EQ(extensions[1].value, recipe.extensions[1].value);
  EXPECT_FALSE(extensions[1].critical);
  EXPECT_EQ(extensions[2].oid, "1.2.3.4.5");
}

// The store folder under a machine root of the test's own.
class PosixTrustedPeopleTest : public ::testing::Test {
 protected:
  // Tests that reach their body run as root. The platform was made with the fixture, before the
  // variable is set here, so these tests rely on the machine root being looked up when the store
  // is opened.
  void SetUp() override {
    char pattern[] = "/tmp/orvel-store-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root_ = pattern;
    setenv("ORVEL_STANDIN_ROOT", root_.c_str(), 1);
    // Skipping in SetUp keeps the test body from running, but TearDown still runs and removes the
    // folder and the variable.
    if (geteuid() != 0) GTEST_SKIP() << "the store is written by an administrator (root)";
  }
  // The variable belongs to the whole process and would otherwise send later tests to a deleted
  // folder. The removal takes an error code so that a failed cleanup does not throw.
  void TearDown() override {
    unsetenv("ORVEL_STANDIN_ROOT");
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }
  std::unique_ptr<CertificateStore> Open(StoreAccess access) {
    return platform_->certificates().OpenMachineTrustedPeople(access);
  }
  std::unique_ptr<Certificate> Decode(const Bytes& der) {
    return platform_->certificates().Decode(der);
  }
  // A file that cannot be opened reads as no bytes, so a missing entry shows up as a failed
  // comparison and not as an exception.
  Bytes ReadFile(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  }
  // The stream is a temporary that closes at the end of the statement, so the content is in the
  // file before the next line of a test looks at it. An existing file is replaced.
  void WriteFile(const fs::path& path, const Bytes& bytes) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
  }

  fs::path root_;
  std::unique_ptr<Platform> platform_ = CreateSystemPlatform();
  fs::path Folder() const { return root_ / "Certificates/LocalMachine/TrustedPeople"; }
};

TEST_F(PosixTrustedPeopleTest, ReadOnlyNeedsTheFolderAndReadWriteCreatesIt) {
  // Must come first: the read-write open on the next line creates the folder, after which a
  // read-only open succeeds.
  EXPECT_THROW(Open(StoreAccess::kReadOnly), CryptographicFailure);
  EXPECT_TRUE(Open(StoreAccess::kReadWrite)->Snapshot().empty());
  EXPECT_TRUE(fs::is_directory(Folder()));
  // Other users need to read the folder, because only writing is kept for administrators.
  EXPECT_EQ(fs::status(Folder()).permissions() & fs::perms::others_read, fs::perms::others_read);
  EXPECT_TRUE(Open(StoreAccess::kReadOnly)->Snapshot().empty());
}

TEST_F(PosixTrustedPeopleTest, WritingNeedsAnAdministrator) {
  // Changes the effective user only. The real user stays root, which is what lets the test take
  // its rights back below.
  ASSERT_EQ(seteuid(65534), 0);
  testing::ExpectFailure<CryptographicFailure>("Access is denied.",
                                               [&] { Open(StoreAccess::kReadWrite); });
  // Comes before the check because mkdtemp gives the root folder to its owner alone, so the other
  // user could not look inside it. TearDown needs the rights as well.
  ASSERT_EQ(seteuid(0), 0);
  EXPECT_FALSE(fs::exists(Folder()));
}

TEST_F(PosixTrustedPeopleTest, AddWritesOneEntryNamedByThumbprintAndSnapshotsSeeEveryCertificate) {
  const Bytes publisher = testing::PublisherCertificate();
  const Bytes other = MakeCertificate({});
  const auto store = Open(StoreAccess::kReadWrite);
  // The certificate arrives as PEM here and as DER on the next line. Both must end in the same
  // file, holding DER, since the name comes from the thumbprint and the content from Encoding().
  store->Add(*Decode(AsBytes(testing::Pem(publisher))));
  store->Add(*Decode(publisher));  // replaces the same entry
  const fs::path entry = Folder() / (std::string(kPublisherThumbprint) + ".cer");
  EXPECT_EQ(ReadFile(entry), publisher);
  // Files that hold no DER certificate, and links, are no entries.
  WriteFile(Folder() / "notes.txt", AsBytes("hello"));
  WriteFile(Folder() / "pem.cer", AsBytes(testing::Pem(other)));
  fs::create_symlink(entry, Folder() / "link.cer");
  // Counts as an entry although its name is no thumbprint: the content decides, not the name. With
  // the publisher's own file that makes two certificates among five directory entries.
  WriteFile(Folder() / "other.cer", other);
  const auto snapshot = Open(StoreAccess::kReadOnly)->Snapshot();
  std::vector<Bytes> encodings;
  for (const auto& certificate : snapshot) encodings.push_back(certificate->Encoding());
  // A folder lists its files in no fixed order, so both lists are sorted before they are compared.
  std::sort(encodings.begin(), encodings.end());
  std::vector<Bytes> expected = {publisher, other};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(encodings, expected);
}

TEST_F(PosixTrustedPeopleTest, RemoveDeletesEveryFileOfThatEncodingAndNothingElse) {
  const Bytes publisher = testing::PublisherCertificate();
  const Bytes other = MakeCertificate({});
  const auto store = Open(StoreAccess::kReadWrite);
  store->Add(*Decode(publisher));
  // Written after the store was opened and under a name that Add would not choose. Remove must
  // still find it, so it has to look at the folder's present content and compare encodings, not
  // delete just the file named by the thumbprint.
  WriteFile(Folder() / "copy.cer", publisher);
  WriteFile(Folder() / "other.cer", other);
  store->Remove(*Decode(publisher));
  store->Remove(*Decode(publisher));  // nothing left to remove: no failure
  ASSERT_EQ(store->Snapshot().size(), 1u);
  EXPECT_EQ(store->Snapshot()[0]->Encoding(), other);
}

TEST_F(PosixTrustedPeopleTest, AReadOnlyHandleChangesNothing) {
  // Opened only for its side effect: it creates the folder that the read-only open needs.
  Open(StoreAccess::kReadWrite);
  const auto store = Open(StoreAccess::kReadOnly);
  const auto certificate = Decode(testing::PublisherCertificate());
  EXPECT_THROW(store->Add(*certificate), CryptographicFailure);
  EXPECT_THROW(store->Remove(*certificate), CryptographicFailure);
  // A refusal must also leave no half-written or temporary file behind.
  EXPECT_TRUE(fs::is_empty(Folder()));
}

}  // namespace
}  // namespace orvel
