// The child modes with the stand-in's certificate reader and store folder, on the checked-in
// publisher certificate.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "identity/package_identity.h"
#include "platform/text.h"
#include "support/fake_platform.h"
#include "support/standin_machine.h"
#include "support/test_certificates.h"
#include "trust/certificate_child.h"

namespace orvel {
namespace {

namespace fs = std::filesystem;
using test_support::Bytes;

constexpr char kPath[] = "/work/Orvel.PrivateDevelopment.cer";

class StandInChildTest : public ::testing::Test {
 protected:
  // A skip here returns from SetUp, and the test body does not run.
  void SetUp() override {
    if (geteuid() != 0) GTEST_SKIP() << "the store is written by an administrator (root)";
    const Bytes publisher = test_support::PublisherCertificate();
    // Sha1Hex writes upper case, while the pinned constant may use either case.
    if (!EqualsIgnoringAsciiCase(test_support::Sha1Hex(publisher),
                                 kExpectedCertificateThumbprint)) {
      GTEST_SKIP() << "this build pins another publisher certificate";
    }
    // The fakes hand decoding and the store to the system implementation; the clock, elevation and
    // input file stay scripted.
    Certificates& system = platform_.system().certificates();
    platform_.fake_certificates.decode = [&system](std::span<const std::uint8_t> bytes) {
      return system.Decode(bytes);
    };
    platform_.fake_certificates.open_store = [&system](StoreAccess access) {
      return system.OpenMachineTrustedPeople(access);
    };
    // The time follows from the certificate itself, so the result does not depend on the day the
    // test runs.
    platform_.fake_clock.now = system.Decode(publisher)->NotBefore() + std::chrono::hours{1};
    platform_.fake_elevation.is_administrator = true;
    platform_.fake_files.files[kPath] = test_support::AsBytes(test_support::Pem(publisher));
  }
  // Folder order is unspecified, so the tests compare or index the result only when they expect a
  // single entry.
  std::vector<fs::path> Entries() const {
    std::vector<fs::path> entries;
    for (const auto& entry : fs::directory_iterator(Store())) {
      entries.push_back(entry.path().filename());
    }
    return entries;
  }

  fs::path Store() const { return machine_.Path("Certificates/LocalMachine/TrustedPeople"); }

  // Declared before platform_, so it is made first and destroyed last.
  test_support::StandInMachine machine_;
  test_support::FakePlatform platform_;
};

// Code 10 means added and 0 means nothing was left to do or the removal worked. The copy has
// another file name but the same content, so removal has to go by the certificate and not by the
// name.
TEST_F(StandInChildTest, EnrolsOnceAndRemovesEveryEntry) {
  EXPECT_EQ(RunCertificateEnrollmentChild(platform_, kPath), 10);
  EXPECT_EQ(Entries(), std::vector<fs::path>{
                           test_support::Sha1Hex(test_support::PublisherCertificate()) + ".cer"});
  EXPECT_EQ(RunCertificateEnrollmentChild(platform_, kPath), 0);
  fs::copy_file(Store() / Entries()[0], Store() / "copy.cer");
  EXPECT_EQ(RunCertificateRemovalChild(platform_, kPath), 0);
  EXPECT_TRUE(Entries().empty());
  EXPECT_EQ(RunCertificateRemovalChild(platform_, kPath), 0);
}

TEST_F(StandInChildTest, AnotherCertificateChangesNothing) {
  EXPECT_EQ(RunCertificateEnrollmentChild(platform_, kPath), 10);
  // A certificate with a new key has another thumbprint. Both modes must refuse it with 20 and
  // leave the publisher's entry in place.
  platform_.fake_files.files[kPath] = test_support::MakeCertificate({});
  EXPECT_EQ(RunCertificateRemovalChild(platform_, kPath), 20);
  EXPECT_EQ(RunCertificateEnrollmentChild(platform_, kPath), 20);
  EXPECT_EQ(Entries().size(), 1u);
}

}  // namespace
}  // namespace orvel
