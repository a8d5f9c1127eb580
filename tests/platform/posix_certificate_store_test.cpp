// The stand-in's Trusted People store as a folder: what it makes on disk, the files in it that
// are no entries, and the administrator that writing needs. The certificates contract suite holds
// the cases that every backend shares.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "platform/failure.h"
#include "platform/platform.h"
#include "support/expect_failure.h"
#include "support/standin_machine.h"
#include "support/test_certificates.h"

namespace orvel {
namespace {

namespace fs = std::filesystem;
using test_support::AsBytes;
using test_support::Bytes;
using test_support::MakeCertificate;

// Belongs to the certificate that PublisherCertificate() returns and has to change along with it.
constexpr char kPublisherThumbprint[] = "83FCB0AAC56DE787C91689FDFE5DA272E55A847B";

// The store folder under a machine root of the test's own.
class PosixTrustedPeopleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A skip in SetUp also keeps the test body from running, so the tests below may rely on being
    // root.
    if (geteuid() != 0) GTEST_SKIP() << "the store is written by an administrator (root)";
  }
  std::unique_ptr<CertificateStore> Open(StoreAccess access) {
    return platform_->certificates().OpenMachineTrustedPeople(access);
  }
  std::unique_ptr<Certificate> Decode(const Bytes& der) {
    return platform_->certificates().Decode(der);
  }
  Bytes ReadFile(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  }
  void WriteFile(const fs::path& path, const Bytes& bytes) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
  }

  // Members are initialised in the order they are declared: root_ is read from machine_, which
  // must therefore come first. Destruction runs the other way, so the platform is gone before the
  // machine.
  test_support::StandInMachine machine_;
  const fs::path root_ = machine_.root();
  std::unique_ptr<Platform> platform_ = CreateSystemPlatform();
  fs::path Folder() const { return root_ / "Certificates/LocalMachine/TrustedPeople"; }
};

TEST_F(PosixTrustedPeopleTest, ReadOnlyNeedsTheFolderAndReadWriteCreatesIt) {
  // This must come before the read-write open, which creates the folder and would make the
  // read-only open succeed.
  EXPECT_THROW(Open(StoreAccess::kReadOnly), CryptographicFailure);
  EXPECT_TRUE(Open(StoreAccess::kReadWrite)->Snapshot().empty());
  EXPECT_TRUE(fs::is_directory(Folder()));
  // Ordinary users have to be able to read the store, though writing it takes root.
  EXPECT_EQ(fs::status(Folder()).permissions() & fs::perms::others_read, fs::perms::others_read);
  EXPECT_TRUE(Open(StoreAccess::kReadOnly)->Snapshot().empty());
}

TEST_F(PosixTrustedPeopleTest, WritingNeedsAnAdministrator) {
  // Changes just the effective user. The real user stays root, which lets the process take its
  // rights back below.
  ASSERT_EQ(seteuid(65534), 0);
  test_support::ExpectFailure<CryptographicFailure>("Access is denied.",
                                                    [&] { Open(StoreAccess::kReadWrite); });
  ASSERT_EQ(seteuid(0), 0);
  // The refusal has to come before anything is made on disk. The check runs as root again, so
  // missing rights cannot hide the folder.
  EXPECT_FALSE(fs::exists(Folder()));
}

TEST_F(PosixTrustedPeopleTest, AddWritesOneEntryNamedByThumbprintAndSnapshotsSeeEveryCertificate) {
  const Bytes publisher = test_support::PublisherCertificate();
  const Bytes other = MakeCertificate({});
  const auto store = Open(StoreAccess::kReadWrite);
  // Added from PEM text, yet the entry read back below must equal the DER bytes: the store writes
  // the encoding, not the input.
  store->Add(*Decode(AsBytes(test_support::Pem(publisher))));
  store->Add(*Decode(publisher));  // replaces the same entry
  const fs::path entry = Folder() / (std::string(kPublisherThumbprint) + ".cer");
  EXPECT_EQ(ReadFile(entry), publisher);
  // Files that hold no DER certificate, and links, are no entries.
  WriteFile(Folder() / "notes.txt", AsBytes("hello"));
  // The ending does not make an entry: this file holds a valid certificate, but as PEM text.
  WriteFile(Folder() / "pem.cer", AsBytes(test_support::Pem(other)));
  // The link leads to a real entry, so following it would list the publisher twice.
  fs::create_symlink(entry, Folder() / "link.cer");
  // Counts as an entry although its name is no thumbprint; the content decides.
  WriteFile(Folder() / "other.cer", other);
  const auto snapshot = Open(StoreAccess::kReadOnly)->Snapshot();
  std::vector<Bytes> encodings;
  for (const auto& certificate : snapshot) encodings.push_back(certificate->Encoding());
  // Both lists are sorted, so the test does not depend on the order in which the folder is read.
  std::sort(encodings.begin(), encodings.end());
  std::vector<Bytes> expected = {publisher, other};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(encodings, expected);
}

TEST_F(PosixTrustedPeopleTest, RemoveDeletesEveryFileOfThatEncodingAndNothingElse) {
  const Bytes publisher = test_support::PublisherCertificate();
  const Bytes other = MakeCertificate({});
  const auto store = Open(StoreAccess::kReadWrite);
  store->Add(*Decode(publisher));
  // The same certificate under a second name: removal that went by the thumbprint's file name
  // would leave this copy behind.
  WriteFile(Folder() / "copy.cer", publisher);
  WriteFile(Folder() / "other.cer", other);
  store->Remove(*Decode(publisher));
  store->Remove(*Decode(publisher));  // nothing left to remove: no failure
  // Asserted, not expected, since the next line indexes the first entry.
  ASSERT_EQ(store->Snapshot().size(), 1u);
  EXPECT_EQ(store->Snapshot()[0]->Encoding(), other);
}

}  // namespace
}  // namespace orvel
