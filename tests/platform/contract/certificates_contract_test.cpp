// The certificates contract: the X.509 reader and the machine's Trusted People store, on the
// checked-in certificate fixtures, against every implementation.
#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "contract/certificate_store_scene.h"
#include "contract/implementation.h"
#include "platform/failure.h"
#include "support/certificate_text.h"
#include "support/expect_failure.h"

namespace orvel::contract {
namespace {

using test_support::AsBytes;
using test_support::Bytes;
using test_support::ReadFixture;

// Checks that every implementation of the certificates facility decodes the same inputs to the
// same answers and treats the machine's store alike. The reader cases pass fixture bytes to a
// platform's Decode and compare what the certificate says, while the table suites cross each
// implementation with rows that carry a name and an input. The store cases share StoreCase: Begin
// makes the platform and then the scene, or skips, and must have run before a case opens a store.
// Most changes are made through one store and looked for through another opened later, so that a
// case sees what the machine keeps and not what one open store remembers.
constexpr char kPublisherThumbprint[] = "83FCB0AAC56DE787C91689FDFE5DA272E55A847B";
// The thumbprint above with ".cer" after it. The link cases plant their links at this name because
// it is the one an add of the publisher certificate has to take, so a new publisher fixture needs
// both constants changed together.
constexpr char kPublisherEntry[] = "83FCB0AAC56DE787C91689FDFE5DA272E55A847B.cer";
constexpr char kNotACertificate[] = "Cannot find the requested object.";

// Writes two digits for each byte, the high half first: 0x83 gives 8 from the shift and 3 from the
// mask, so "83". The digits are upper case because the result is compared as text with
// kPublisherThumbprint.
std::string Hex(const Bytes& bytes) {
  std::string hex;
  for (const auto byte : bytes) {
    hex += "0123456789ABCDEF"[byte >> 4];
    hex += "0123456789ABCDEF"[byte & 15];
  }
  return hex;
}

Bytes Certificate(const std::string& name) { return ReadFixture("certificates/" + name); }

std::vector<Implementation> Implementations() { return ImplementationsOf(Facility::kCertificates); }

// --- The X.509 reader ---------------------------------------------------------------------------

class CertificateReaderContract : public ::testing::TestWithParam<Implementation> {
 protected:
  void SetUp() override { ORVEL_SKIP_WHERE_NOT_HELD(GetParam()); }
  std::unique_ptr<orvel::Certificate> Read(const Bytes& bytes) {
    return platform_->certificates().Decode(bytes);
  }
  // Made when the fixture object is constructed, which is before SetUp, so an implementation is
  // created even for a case that SetUp then skips.
  std::unique_ptr<Platform> platform_ = GetParam().create();
};

// The same certificate goes in as plain DER, as Base64 in lines and in one line, and as PEM with
// either line ending. Encoding must give back the DER each time, whatever form was read.
TEST_P(CertificateReaderContract, EveryAcceptedFormGivesTheSameEncodingAndThumbprint) {
  const Bytes der = test_support::PublisherCertificate();
  const std::string base64 = test_support::Base64Lines(der);
  std::string crlf_pem;
  // Each line feed becomes a carriage return and a line feed, and other characters are copied, so
  // "a\nb" grows from three characters to four.
  for (const char c : test_support::Pem(der)) {
    crlf_pem += c == '\n' ? std::string("\r\n") : std::string(1, c);
  }
  std::string one_line = base64;
  std::erase(one_line, '\n');
  for (const Bytes& form : {der, AsBytes(base64), AsBytes(one_line),
                            AsBytes(test_support::Pem(der)), AsBytes(crlf_pem)}) {
    const auto certificate = Read(form);
    EXPECT_EQ(certificate->Encoding(), der);
    EXPECT_EQ(Hex(certificate->Sha1Thumbprint()), kPublisherThumbprint);
    EXPECT_EQ(certificate->Subject(), "CN=Orvel Private Development");
    EXPECT_FALSE(certificate->HasPrivateKey());
  }
}

TEST_P(CertificateReaderContract, ThePublisherCertificateNamesCodeSigningAmongItsExtensions) {
  // The certificate is a temporary that is gone at the end of this statement, so the extensions
  // have to outlive it.
  const auto extensions = Read(test_support::PublisherCertificate())->Extensions();
  const auto usage = std::find_if(extensions.begin(), extensions.end(),
                                  [](const auto& e) { return e.oid == "2.5.29.37"; });
  // An ASSERT, not an EXPECT: the case must stop here when the extension is missing, as the end
  // iterator is dereferenced below.
  ASSERT_NE(usage, extensions.end());
  // SEQUENCE { OID 1.3.6.1.5.5.7.3.3 (code signing) }
  const Bytes code_signing{0x30, 0x0A, 0x06, 0x08, 0x2B, 0x06, 0x01, 0x05, 0x05, 0x07, 0x03, 0x03};
  EXPECT_EQ(usage->value, code_signing);
}

// The publisher's validity runs from a UTCTime to a GeneralizedTime.
TEST_P(CertificateReaderContract, ValidityIsReadAsUtcInstants) {
  using namespace std::chrono;
  // X.509 gives a UTCTime a two-digit year that reaches no further than 2049, so the end in 2109
  // can only be a GeneralizedTime. The two instants therefore take different parsing paths, and
  // both are expected to the second.
  const auto certificate = Read(test_support::PublisherCertificate());
  EXPECT_EQ(certificate->NotBefore(), sys_days{2026y / 12 / 21} + 13h + 59min + 28s);
  EXPECT_EQ(certificate->NotAfter(), sys_days{2109y / 2 / 9} + 13h + 59min + 28s);
}

// The clock spans only a few centuries; a certificate that names no real end (9999) or a start
// long ago keeps its order against every time the clock can tell.
TEST_P(CertificateReaderContract, ValidityBeyondTheClocksRangeStandsAtItsEnds) {
  const auto certificate = Read(Certificate("validity-beyond-the-clock.cer"));
  // Equality with the clock's own ends is what keeps comparisons in order: a conversion that
  // overflowed would wrap round, and an end in the far future could then come out earlier than
  // now.
  EXPECT_EQ(certificate->NotBefore(), std::chrono::system_clock::time_point::min());
  EXPECT_EQ(certificate->NotAfter(), std::chrono::system_clock::time_point::max());
}

TEST_P(CertificateReaderContract, ExtensionsKeepTheirOrderFlagsAndRawValues) {
  const auto extensions = Read(Certificate("extensions.cer"))->Extensions();
  // Stops the case before the indexing below could run past a shorter list.
  ASSERT_EQ(extensions.size(), 3u);
  // The first two extensions share one OID and differ in flag and value, so a reader that kept
  // extensions in a map by OID would lose one of them.
  EXPECT_EQ(extensions[0].oid, "2.5.29.37");
  EXPECT_TRUE(extensions[0].critical);
  // The parentheses keep the commas inside the braces from being taken as separate arguments of
  // the macro.
  EXPECT_EQ(extensions[0].value, (Bytes{0x01, 0x02, 0x03}));
  EXPECT_EQ(extensions[1].oid, "2.5.29.37");
  EXPECT_FALSE(extensions[1].critical);
  EXPECT_EQ(extensions[1].value,
            (Bytes{0x30, 0x0A, 0x06, 0x08, 0x2B, 0x06, 0x01, 0x05, 0x05, 0x07, 0x03, 0x03}));
  EXPECT_EQ(extensions[2].oid, "1.2.3.4.5");
  EXPECT_EQ(extensions[2].value, (Bytes{0x05, 0x00}));
}

// Everything but one plain certificate is refused.
struct RefusedInput {
  const char* name;
  // A function and not the bytes themselves, so that a fixture is read when its case runs and not
  // while the table is initialised. Lambdas convert to this pointer only as long as they capture
  // nothing.
  Bytes (*bytes)();
};

// Takes the bytes by value, so the caller's certificate stays as it was.
Bytes Appended(Bytes bytes, std::uint8_t byte) {
  bytes.push_back(byte);
  return bytes;
}

// The rows built from the publisher certificate start from a form the reader accepts and spoil one
// thing each, so a refusal can be traced to that one thing. A new row should keep to this. The
// names become part of the test names and must differ from each other.
const RefusedInput kRefusedInputs[] = {
    {"Empty", [] { return Bytes{}; }},
    {"Pkcs7", [] { return Certificate("publisher.p7b"); }},
    {"Pkcs7Pem", [] { return AsBytes(test_support::Pem(Certificate("publisher.p7b"), "PKCS7")); }},
    {"Pkcs7Base64",
     [] { return AsBytes(test_support::Base64Lines(Certificate("publisher.p7b"))); }},
    {"Pkcs12", [] { return Certificate("publisher.p12"); }},
    {"RevocationList", [] { return Certificate("revocation-list.crl"); }},
    {"Request", [] { return Certificate("request.csr"); }},
    {"TrailingByte", [] { return Appended(test_support::PublisherCertificate(), 0); }},
    {"Truncated",
     [] {
       Bytes der = test_support::PublisherCertificate();
       // The outer DER length now promises one byte more than there is.
       der.pop_back();
       return der;
     }},
    {"BadBase64Character",
     [] {
       std::string text = test_support::Base64Lines(test_support::PublisherCertificate());
       // An asterisk is not in the Base64 alphabet. A decoder that passed over unknown characters
       // would have to fail later or not at all, and the row demands a refusal either way.
       text[10] = '*';
       return AsBytes(text);
     }},
    {"OtherArmour",
     [] {
       return AsBytes(
           test_support::Pem(test_support::PublisherCertificate(), "TRUSTED CERTIFICATE"));
     }},
    {"TwoCertificates",
     [] {
       // Each half is accepted alone, so only the second certificate can be the reason for the
       // refusal.
       const std::string pem = test_support::Pem(test_support::PublisherCertificate());
       return AsBytes(pem + pem);
     }},
    {"Text", [] { return AsBytes("not a certificate"); }},
};

class RefusedCertificateContract
    : public ::testing::TestWithParam<std::tuple<Implementation, RefusedInput>> {};

TEST_P(RefusedCertificateContract, IsACryptographicFailure) {
  const auto& [implementation, input] = GetParam();
  ORVEL_SKIP_WHERE_NOT_HELD(implementation);
  // Created after the skip above, so an implementation that does not hold the case is never
  // started here.
  const auto platform = implementation.create();
  EXPECT_THROW(platform->certificates().Decode(input.bytes()), CryptographicFailure);
}

// The reader's own text, as Windows words a search that found no certificate.
TEST_P(CertificateReaderContract, ARefusalSaysThatNoCertificateWasFound) {
  test_support::ExpectFailure<CryptographicFailure>(kNotACertificate,
                                                    [&] { Read(AsBytes("not a certificate")); });
}

// The instance name is left empty, so test names carry no prefix. A second instantiation of the
// same suite would need a name of its own.
INSTANTIATE_TEST_SUITE_P(, CertificateReaderContract, ::testing::ValuesIn(Implementations()),
                         ImplementationName());

// Rows print by their names.
template <typename Row>
requires requires(const Row& row) { row.name; }
// GoogleTest finds this through the namespace of the row type. Without it a failing case would
// print the raw bytes of the row, pointers included. The constraint leaves types with no name
// member to the default printer.
void PrintTo(const Row& row, std::ostream* out) { *out << row.name; }

INSTANTIATE_TEST_SUITE_P(, RefusedCertificateContract,
                         ImplementationsWithRows(Facility::kCertificates, kRefusedInputs),
                         ImplementationAndRowName());

struct SubjectCase {
  const char* name;  // the fixture is subject-<name>.cer
  const char* text;
};

// Thirty arcs of ten characters make 300, and with the 15 before them and the 2 after the text is
// 317 characters long, so a name cut at 256 would not match. It must stay above kSubjects, which
// keeps its c_str(): objects in one source file are initialised in the order they are written, and
// this one lives until the program ends.
const std::string kLongOidText = "OID.1.3.6.1.4.1" + [] {
  std::string arcs;
  for (int i = 0; i < 30; ++i) arcs += ".123456789";
  return arcs;
}() + "=x";

// Quotes go round a value with a comma, an equals sign or a space at its edge, and a quote inside
// is doubled: the value say "hi"; bye is written as CN="say ""hi""; bye".
const SubjectCase kSubjects[] = {
    {"CommonName", "CN=Orvel Private Development"},
    {"InEncodedOrder", "C=NZ, O=Orvel, CN=Orvel Private Development"},
    {"ShortNames", "OU=a, L=b, S=c, E=d@e, DC=f"},
    {"MultiValued", "CN=a + O=b"},
    {"SpecialCharactersQuoted", "CN=\"a, b\", O=\"x=y\""},
    {"QuotesDoubled", "CN=\"say \"\"hi\"\"; bye\""},
    {"EdgeSpaceQuoted", "CN=\" Orvel\""},
    {"BmpString", "CN=Orvel"},
    {"PrintableString", "CN=Orvel"},
    {"UnknownAttribute", "OID.1.2.3.4=x"},
    {"LongUnknownAttribute", kLongOidText.c_str()},
};

class SubjectTextContract
    : public ::testing::TestWithParam<std::tuple<Implementation, SubjectCase>> {};

TEST_P(SubjectTextContract, IsWrittenAsWindowsWritesX500Names) {
  const auto& [implementation, subject] = GetParam();
  ORVEL_SKIP_WHERE_NOT_HELD(implementation);
  const auto platform = implementation.create();
  // The row name is also part of the file name, so renaming a row means renaming its fixture.
  const Bytes der = Certificate("subject-" + std::string(subject.name) + ".cer");
  EXPECT_EQ(platform->certificates().Decode(der)->Subject(), subject.text);
}

INSTANTIATE_TEST_SUITE_P(, SubjectTextContract,
                         ImplementationsWithRows(Facility::kCertificates, kSubjects),
                         ImplementationAndRowName());

// --- The machine's Trusted People store ---------------------------------------------------------

bool Holds(CertificateStore& store, const Bytes& der) {
  // Takes a new snapshot at each call, so the same store can be asked again after a change.
  // Entries are compared by their whole encoding, and an empty store simply answers false.
  const auto snapshot = store.Snapshot();
  return std::any_of(snapshot.begin(), snapshot.end(),
                     [&](const auto& entry) { return entry->Encoding() == der; });
}

// Each change goes through a store of its own, as the child modes make them.
class StoreCase {
 protected:
  // Skips the case where the implementation does not hold it or this run cannot write the store.
  void Begin(const Implementation& implementation) {
    ORVEL_SKIP_WHERE_NOT_HELD(implementation);
    platform_ = implementation.create();
    scene_ = NewStoreScene();
    // The skip returns from Begin alone. GoogleTest then leaves out the test body, but statements
    // placed after Begin in a SetUp would still run.
    if (const char* reason = scene_->WhyNotWritable()) GTEST_SKIP() << reason;
  }
  std::unique_ptr<CertificateStore> Open(StoreAccess access) {
    return platform_->certificates().OpenMachineTrustedPeople(access);
  }
  std::unique_ptr<orvel::Certificate> Decode(const Bytes& der) {
    return platform_->certificates().Decode(der);
  }
  // The store is a temporary, released at the end of the statement, so what a later store finds
  // does not depend on this one being open.
  void AddAlone(const Bytes& der) { Open(StoreAccess::kReadWrite)->Add(*Decode(der)); }
  bool ReadOnlyStoreHolds(const Bytes& der) { return Holds(*Open(StoreAccess::kReadOnly), der); }

  std::unique_ptr<Platform> platform_;
  std::unique_ptr<StoreScene> scene_;
  // Read while the fixture is constructed, before Begin has decided whether to skip.
  const Bytes publisher_ = test_support::PublisherCertificate();
  const Bytes other_ = Certificate("other.cer");
};

class TrustedPeopleContract : public ::testing::TestWithParam<Implementation>, public StoreCase {
 protected:
  void SetUp() override { Begin(GetParam()); }
};

// A table of store cases crossed with the implementations.
template <typename Row>
class StoreTableContract : public ::testing::TestWithParam<std::tuple<Implementation, Row>>,
                           public StoreCase {
 protected:
  // The base depends on Row, so GetParam is only found through this.
  void SetUp() override { Begin(std::get<0>(this->GetParam())); }
  const Row& row() const { return std::get<1>(this->GetParam()); }
};

TEST_P(TrustedPeopleContract, AnAddedCertificateIsInEverySnapshotAfterAndASecondAddReplacesIt) {
  // The second round opens a new store in which the entry is already present, and its add must
  // succeed all the same.
  for (int round = 0; round < 2; ++round) {
    const auto store = Open(StoreAccess::kReadWrite);
    store->Add(*Decode(publisher_));
    EXPECT_TRUE(Holds(*store, publisher_));
  }
  EXPECT_TRUE(ReadOnlyStoreHolds(publisher_));
}

TEST_P(TrustedPeopleContract, ARemovalTakesOutThatCertificateAloneAndASecondFindsNothing) {
  AddAlone(publisher_);
  AddAlone(other_);
  const auto store = Open(StoreAccess::kReadWrite);
  // Decode makes a new object here, so the removal has to find its entry by what the certificate
  // holds and not by identity.
  store->Remove(*Decode(publisher_));
  EXPECT_FALSE(Holds(*store, publisher_));
  EXPECT_TRUE(Holds(*store, other_));
  store->Remove(*Decode(publisher_));  // nothing there any more: no failure
}

TEST_P(TrustedPeopleContract, ARemovalIsSeenByEveryStoreOpenedAfter) {
  // Without this add the final check would hold even if the removal did nothing.
  AddAlone(publisher_);
  Open(StoreAccess::kReadWrite)->Remove(*Decode(publisher_));
  EXPECT_FALSE(ReadOnlyStoreHolds(publisher_));
}

TEST_P(TrustedPeopleContract, AReadOnlyStoreChangesNothing) {
  // A certificate that no other case adds, so that it can be missing from the one store that
  // every case of the Windows backend shares.
  const Bytes untouched = Certificate("subject-CommonName.cer");
  Open(StoreAccess::kReadWrite);
  const auto store = Open(StoreAccess::kReadOnly);
  // Decoded ahead of the checks because Decode raises the same failure type, and inside them a
  // refused fixture would pass for a refused change.
  const auto certificate = Decode(untouched);
  EXPECT_THROW(store->Add(*certificate), CryptographicFailure);
  // Removing an absent certificate from a writable store is no failure, so this one can only come
  // from the read-only access.
  EXPECT_THROW(store->Remove(*certificate), CryptographicFailure);
  EXPECT_FALSE(ReadOnlyStoreHolds(untouched));
}

TEST_P(TrustedPeopleContract, ALinkInTheStoreIsNoEntryAndIsNeitherReadNorRemoved) {
  // The file outside holds the real publisher certificate, so a store that followed the link would
  // find it and fail the next check.
  scene_->LinkEntryName(kPublisherEntry, EntryLink::kSymbolicToFile, publisher_);
  const auto store = Open(StoreAccess::kReadWrite);
  EXPECT_FALSE(Holds(*store, publisher_));
  store->Remove(*Decode(publisher_));
  EXPECT_TRUE(scene_->OutsideIsUntouched());
}

INSTANTIATE_TEST_SUITE_P(, TrustedPeopleContract, ::testing::ValuesIn(Implementations()),
                         ImplementationName());

// An add replaces whatever holds the entry's name, as it replaces an older entry: a link there
// is no entry, and what it leads to is never opened.
struct LinkAtEntry {
  const char* name;
  EntryLink link;
};

// Each kind catches a different way of writing through the name. A write through a link to a
// missing file would create that file, and a hard link looks like an ordinary file, so a check for
// symbolic links does not notice it and writing in place would change the file outside.
const LinkAtEntry kLinksAtEntry[] = {
    {"SymbolicLinkToAFileOutside", EntryLink::kSymbolicToFile},
    {"SymbolicLinkToAMissingFileOutside", EntryLink::kSymbolicToMissingFile},
    {"HardLinkToAFileOutside", EntryLink::kHardToFile},
};

class EntryLinkContract : public StoreTableContract<LinkAtEntry> {};

TEST_P(EntryLinkContract, AnAddReplacesTheLinkAndLeavesWhatItLeadsTo) {
  scene_->LinkEntryName(kPublisherEntry, row().link, AsBytes("a file of the machine's own\n"));
  AddAlone(publisher_);
  EXPECT_TRUE(ReadOnlyStoreHolds(publisher_));
  EXPECT_TRUE(scene_->OutsideIsUntouched());
}

INSTANTIATE_TEST_SUITE_P(, EntryLinkContract,
                         ImplementationsWithRows(Facility::kCertificates, kLinksAtEntry),
                         ImplementationAndRowName());

// A store whose folder is a link is no store, for reading or writing, and the folder it leads
// to is neither changed nor written.
struct StoreAccessRow {
  const char* name;
  StoreAccess access;
};

const StoreAccessRow kAccesses[] = {{"ReadOnly", StoreAccess::kReadOnly},
                                    {"ReadWrite", StoreAccess::kReadWrite}};

class StoreFolderLinkContract : public StoreTableContract<StoreAccessRow> {};

TEST_P(StoreFolderLinkContract, IsACryptographicFailureThatLeavesTheLinkedFolderAlone) {
  // The link has to be in place before the store is opened, as opening is the step that must fail,
  // not a later read or add.
  scene_->LinkStoreFolder();
  test_support::ExpectFailure<CryptographicFailure>(
      "A folder of the certificate store is a symbolic link.", [&] { Open(row().access); });
  EXPECT_TRUE(scene_->OutsideIsUntouched());
}

INSTANTIATE_TEST_SUITE_P(, StoreFolderLinkContract,
                         ImplementationsWithRows(Facility::kCertificates, kAccesses),
                         ImplementationAndRowName());

}  // namespace
}  // namespace orvel::contract
