// The two child modes on a scripted platform: the order of their steps, their exit codes, the
// release order of what they own and the wipe of the certificate bytes.
#include "trust/certificate_child.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <new>

#include "platform/failure.h"
#include "support/fake_platform.h"
#include "trust/child_mode.h"

namespace orvel {
namespace {

using test_support::CertificateScript;
using Bytes = std::vector<std::uint8_t>;

constexpr char kPath[] = "/work/Orvel-Install-0f1e/Orvel.PrivateDevelopment.cer";

// Also true for an empty vector, so a caller that needs proof of a wipe must check the size as
// well.
bool AllZero(const Bytes& bytes) {
  return std::all_of(bytes.begin(), bytes.end(), [](std::uint8_t b) { return b == 0; });
}

class CertificateChildTest : public ::testing::Test {
 protected:
  // The 300 bytes are no real certificate; the scripted decoder answers with pinned_ whatever they
  // hold. They are non-zero so that a wipe shows. The release callback copies them at the moment
  // the certificate goes.
  void SetUp() override {
    platform_.fake_elevation.is_administrator = true;
    platform_.fake_files.files[kPath] = Bytes(300, 0x5A);
    platform_.fake_certificates.ScriptDecode(pinned_, [this] {
      // The certificate goes before the bytes are wiped.
      bytes_at_release_ = Bytes(platform_.fake_certificates.last_decoded.begin(),
                                platform_.fake_certificates.last_decoded.end());
    });
    platform_.fake_certificates.ScriptStore(store_);
  }

  // Passes bytes_ as the child's buffer, so the test can look at it after the mode has ended.
  int Run(ChildMode mode) { return RunCertificateChild(platform_, mode, kPath, bytes_); }

  // Proves three steps in order: the store closes, the certificate is released, the bytes are
  // wiped. The copy taken at release must still hold 0x5A, while the buffer itself must now be
  // zero at its full size.
  void ExpectReleasedInOrder() {
    EXPECT_TRUE(platform_.log.ContainsInOrder({"store closed", "certificate released"}));
    EXPECT_EQ(bytes_at_release_, Bytes(300, 0x5A));
    EXPECT_EQ(bytes_.size(), 300u);
    EXPECT_TRUE(AllZero(bytes_));
  }

  // Must stay first: the initializers of store_ and pinned_ use its log and clock, and members are
  // made in order of declaration.
  test_support::FakePlatform platform_;
  test_support::FakeTrustedPeople store_{platform_.log};
  CertificateScript pinned_ = test_support::PinnedCertificateScript(platform_.fake_clock.now);
  Bytes bytes_;
  Bytes bytes_at_release_;
};

struct ModeCase {
  const char* name;
  ChildMode mode;
  int entries;  // of the exact certificate, before the mode
  // Changes the fake store's behaviour after it has been filled; null leaves it as it is.
  std::function<void(test_support::FakeTrustedPeople&)> script;
  int code;
  int entries_after;
  // Whether an add or a removal was logged, even one that failed or had no effect.
  // EnrolmentNotPreserved therefore expects true with 0 entries after.
  bool store_changed;
};
// GoogleTest finds this by argument-dependent lookup and prints the name in place of the raw bytes
// of the struct.
void PrintTo(const ModeCase& test, std::ostream* out) { *out << test.name; }

class ChildModeTest : public CertificateChildTest,
                      public ::testing::WithParamInterface<ModeCase> {};

TEST_P(ChildModeTest, ChangesTheStoreOnlyWhereNeededAndReleasesEverything) {
  const ModeCase& mode = GetParam();
  CertificateScript same_thumbprint = pinned_;
  // One extra byte makes another certificate with the same thumbprint. It must survive a removal,
  // which shows that entries are matched on their whole encoding.
  same_thumbprint.encoding.push_back(0x00);
  store_.entries.assign(static_cast<std::size_t>(mode.entries), pinned_);
  if (mode.mode == ChildMode::kRemove) store_.entries.push_back(same_thumbprint);
  // Calling an empty std::function would throw, hence the test.
  if (mode.script) mode.script(store_);

  EXPECT_EQ(Run(mode.mode), mode.code);
  EXPECT_EQ(store_.Count(pinned_.encoding), mode.entries_after);
  if (mode.mode == ChildMode::kRemove) {
    EXPECT_EQ(store_.Count(same_thumbprint.encoding), 1);
  }
  const bool changed =
      platform_.log.Contains("certificate added") || platform_.log.Contains("certificate removed");
  EXPECT_EQ(changed, mode.store_changed);
  // Holds for the cases that change nothing too: the store is opened for writing before its
  // entries are known.
  EXPECT_TRUE(platform_.log.Contains("store opened read-write"));
  ExpectReleasedInOrder();
}

// The counter lives inside the lambda, which must be mutable to change it. With two entries the
// first removal succeeds and the second throws, so one entry is left and the mode ends in 20: the
// first removal is not undone.
void RefuseSecondRemoval(test_support::FakeTrustedPeople& store) {
  store.on_remove = [calls = 0]() mutable {
    if (++calls == 2) throw CryptographicFailure("Access is denied.");
  };
}

// 10 means the certificate was added, 0 that the store already was or now is as wanted, 20 a
// failure. In the rows where add or remove has no effect, the call itself reports no error, so a
// mode can return 20 only by looking at the store again afterwards. The test names come from the
// name field and must be unique.
INSTANTIATE_TEST_SUITE_P(
    Modes, ChildModeTest,
    ::testing::Values(
        ModeCase{"EnrolmentAdds", ChildMode::kEnroll, 0, nullptr, 10, 1, true},
        ModeCase{"EnrolmentFindsItThere", ChildMode::kEnroll, 1, nullptr, 0, 1, false},
        ModeCase{"EnrolmentNotPreserved", ChildMode::kEnroll, 0,
                 [](auto& store) { store.add_takes_effect = false; }, 20, 0, true},
        ModeCase{"EnrolmentAddFails", ChildMode::kEnroll, 0,
                 [](auto& store) { store.on_add = [] { throw CryptographicFailure("x"); }; }, 20, 0,
                 true},
        ModeCase{"RemovalRemovesEveryEntry", ChildMode::kRemove, 2, nullptr, 0, 0, true},
        ModeCase{"RemovalFindsNothing", ChildMode::kRemove, 0, nullptr, 0, 0, false},
        ModeCase{"RemovalNotDone", ChildMode::kRemove, 1,
                 [](auto& store) { store.remove_takes_effect = false; }, 20, 1, true},
        ModeCase{"RemovalFailsHalfWay", ChildMode::kRemove, 2, RefuseSecondRemoval, 20, 1, true}),
    [](const auto& test_case) { return std::string(test_case.param.name); });

// Uses the two entry points that take no buffer. The store keeps its entries between calls, so
// each result depends on the one before: added, found, removed, nothing to remove.
TEST_F(CertificateChildTest, ASecondEnrolmentFindsTheCertificateThere) {
  EXPECT_EQ(RunCertificateEnrollmentChild(platform_, kPath), 10);
  EXPECT_EQ(RunCertificateEnrollmentChild(platform_, kPath), 0);
  EXPECT_EQ(RunCertificateRemovalChild(platform_, kPath), 0);
  EXPECT_EQ(RunCertificateRemovalChild(platform_, kPath), 0);
  EXPECT_TRUE(store_.entries.empty());
}

TEST_F(CertificateChildTest, WithoutAdministratorRightsNeitherTheFileNorTheStoreIsTouched) {
  platform_.fake_elevation.is_administrator = false;
  // Gives removal something to do, so that an untouched store means something.
  store_.entries = {pinned_};
  for (const ChildMode mode : {ChildMode::kEnroll, ChildMode::kRemove}) {
    EXPECT_EQ(Run(mode), 20);
  }
  // A rights check that throws must end like one that says no. The empty log and empty buffer
  // below cover all three runs.
  platform_.fake_elevation.on_is_administrator = [] { throw SecurityFailure("x"); };
  EXPECT_EQ(Run(ChildMode::kEnroll), 20);
  EXPECT_TRUE(platform_.log.events().empty());
  EXPECT_TRUE(bytes_.empty());
}

// Each mode meets two failures: a certificate that decodes but has the wrong subject, then bytes
// that do not decode. The file has been read by then, so the buffer must be wiped although no
// store was opened.
TEST_F(CertificateChildTest, AFileThatFailsTheIdentityCheckNeverOpensTheStore) {
  store_.entries = {pinned_};
  CertificateScript other_subject = pinned_;
  other_subject.subject = "CN=Someone Else";
  for (const ChildMode mode : {ChildMode::kEnroll, ChildMode::kRemove}) {
    platform_.fake_certificates.ScriptDecode(other_subject);
    EXPECT_EQ(Run(mode), 20);
    EXPECT_TRUE(AllZero(bytes_));
    // Replaces the scripted decoder for the second run; the next pass of the loop scripts it
    // again.
    platform_.fake_certificates.decode =
        [](std::span<const std::uint8_t>) -> std::unique_ptr<Certificate> {
      throw CryptographicFailure("Cannot find the requested object.");
    };
    EXPECT_EQ(Run(mode), 20);
    EXPECT_TRUE(AllZero(bytes_));
  }
  EXPECT_FALSE(platform_.log.Contains("store opened read-write"));
  EXPECT_EQ(store_.entries.size(), 1u);
}

struct KindCase {
  const char* name;
  std::function<void()> raise;
  // True if the mode turns this failure into 20, false if it lets it through to the caller.
  bool caught;
};
void PrintTo(const KindCase& test, std::ostream* out) { *out << test.name; }

class ChildFailureKindTest : public CertificateChildTest,
                             public ::testing::WithParamInterface<KindCase> {};

TEST_P(ChildFailureKindTest, SevenKindsEndIn20AfterTheReleasesAndTheRestGoesOn) {
  // The failure strikes while the store's entries are being listed, when the store, the
  // certificate and the bytes are all held, so the modes have all three to release.
  store_.on_snapshot = GetParam().raise;
  for (const ChildMode mode : {ChildMode::kEnroll, ChildMode::kRemove}) {
    if (GetParam().caught) {
      EXPECT_EQ(Run(mode), 20);
      ExpectReleasedInOrder();
    } else {
      // Here only the escape of the exception is checked, not the releases.
      EXPECT_ANY_THROW(Run(mode));
    }
  }
}

// The first eight rows end in 20 and the last four pass through. A new failure type needs a row
// here to fix which side it falls on.
INSTANTIATE_TEST_SUITE_P(
    Kinds, ChildFailureKindTest,
    ::testing::Values(KindCase{"Argument", [] { throw ArgumentFailure("store", "x"); }, true},
                      KindCase{"Cryptographic", [] { throw CryptographicFailure("x"); }, true},
                      KindCase{"InputOutput", [] { throw InputOutputFailure("x"); }, true},
                      KindCase{"EndOfStream", [] { throw EndOfStreamFailure("x"); }, true},
                      KindCase{"InvalidOperation", [] { throw InvalidOperationFailure("x"); },
                               true},
                      KindCase{"NotSupported", [] { throw NotSupportedFailure("x"); }, true},
                      KindCase{"AccessDenied", [] { throw AccessDeniedFailure("x"); }, true},
                      KindCase{"Security", [] { throw SecurityFailure("x"); }, true},
                      KindCase{"Timeout", [] { throw TimeoutFailure("x"); }, false},
                      KindCase{"Platform", [] { throw PlatformFailure(1223, "x"); }, false},
                      KindCase{"Aggregate", [] { throw AggregateFailure({}); }, false},
                      KindCase{"OutOfMemory", [] { throw std::bad_alloc(); }, false}),
    [](const auto& test_case) { return std::string(test_case.param.name); });

}  // namespace
}  // namespace orvel
