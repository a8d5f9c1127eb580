// The identity check and the exact-certificate look, on scripted certificates and store.
#include "trust/certificate_identity.h"

#include <gtest/gtest.h>

#include <functional>

#include "identity/package_identity.h"
#include "platform/failure.h"
#include "platform/text.h"
#include "support/expect_failure.h"
#include "support/fake_platform.h"
#include "trust/pinned_identity.h"

namespace orvel {
namespace {

using std::chrono::seconds;
using test_support::CertificateScript;
using test_support::FakeCertificate;

// One text serves all the identity tests, so an expected failure here never shows which of them
// refused the certificate; the single changed field in a case does that.
constexpr char kNotVerified[] = "The Orvel signing certificate did not pass verification.";

// Runs the identity check on whatever certificate the decoder is scripted to return. Member order
// matters: pinned_ takes its validity from platform_.fake_clock.now, so platform_ has to be
// declared, and thus constructed, first.
class ValidateCertificateTest : public ::testing::Test {
 protected:
  // Passes no expected thumbprint, so the check falls back on its default one. The result owns the
  // certificate, and dropping it destroys the certificate.
  std::unique_ptr<Certificate> Validate(const CertificateScript& script) {
    platform_.fake_certificates.ScriptDecode(script);
    return ValidateCertificate(platform_, bytes_);
  }

  test_support::FakePlatform platform_;
  const std::vector<std::uint8_t> bytes_ = {0x30, 0x03, 0x02, 0x01, 0x07};
  const CertificateScript pinned_ = test_support::PinnedCertificateScript(platform_.fake_clock.now);
};

TEST_F(ValidateCertificateTest, APinnedCertificateGoesToTheCallerUnreleased) {
  const auto certificate = Validate(pinned_);
  ASSERT_NE(certificate, nullptr);
  EXPECT_EQ(certificate->Encoding(), pinned_.encoding);
  // The pointer is still held here, so a release in the log could only come from the check itself
  // letting go of a certificate it had already handed over.
  EXPECT_FALSE(platform_.log.Contains("certificate released"));
  // Compares addresses, not contents: the decoder must be given the caller's own buffer rather
  // than a copy of it.
  EXPECT_EQ(platform_.fake_certificates.last_decoded.data(), bytes_.data());
}

TEST_F(ValidateCertificateTest, TheExpectedThumbprintIsComparedWithoutRegardToCase) {
  platform_.fake_certificates.ScriptDecode(pinned_);
  EXPECT_NE(ValidateCertificate(platform_, bytes_, AsciiLower(kExpectedCertificateThumbprint)),
            nullptr);
}

TEST_F(ValidateCertificateTest, AReaderRefusalLeavesWithItsOwnMessageAndNothingToRelease) {
  // The decoder throws before any certificate exists, so the failure has to pass through the check
  // with its type and text unchanged.
  platform_.fake_certificates.decode =
      [](std::span<const std::uint8_t>) -> std::unique_ptr<Certificate> {
    throw CryptographicFailure("Cannot find the requested object.");
  };
  test_support::ExpectFailure<CryptographicFailure>(
      "Cannot find the requested object.", [&] { ValidateCertificate(platform_, bytes_); });
}

// Two things are wrong with this script, and each would raise a different type of failure. The
// type that arrives therefore tells which step came first: the usage is worked out before the
// thumbprint is compared.
TEST_F(ValidateCertificateTest, AnUndecodableUsageFailsBeforeAnyTestAndReleasesTheCertificate) {
  CertificateScript script = pinned_;
  script.thumbprint[0] ^= 1;  // would fail the first test
  script.extensions = {{"2.5.29.37", false, {0x04, 0x00}}};
  try {
    Validate(script);
    FAIL() << "accepted";
  } catch (const InvalidOperationFailure&) {
    FAIL() << "the tests ran before the usage was worked out";
  } catch (const CryptographicFailure&) {
    // The certificate was already decoded when the usage failed, so unwinding must have destroyed
    // it by the time the failure is caught.
    EXPECT_TRUE(platform_.log.Contains("certificate released"));
  }
}

// A clock that moves on by one second at each reading, and a validity that ends one second after
// the first reading: the end is judged against a reading of its own, which is already past it.
TEST_F(ValidateCertificateTest, TheStartAndTheEndEachReadTheClock) {
  CertificateScript script = pinned_;
  script.not_before = platform_.fake_clock.now;
  // With T as the first reading, the start T passes because a start equal to now is allowed. The
  // end is then judged at T+1 and fails, because an end equal to now is too late. One shared
  // reading of T would have accepted the script.
  script.not_after = platform_.fake_clock.now + seconds(1);
  platform_.fake_clock.tick_per_read = seconds(1);
  test_support::ExpectFailure<InvalidOperationFailure>(kNotVerified, [&] { Validate(script); });
}

// One alteration of the pinned script and whether the result is still accepted. The change
// receives the fake clock's time, so validity cases are set relative to the moment the check will
// read.
struct IdentityCase {
  const char* name;
  std::function<void(CertificateScript&, std::chrono::system_clock::time_point now)> change;
  bool passes;
};
// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of the
// type; it prints the case name in place of a raw byte dump.
void PrintTo(const IdentityCase& test, std::ostream* out) { *out << test.name; }

class IdentityTestsTest : public ValidateCertificateTest,
                          public ::testing::WithParamInterface<IdentityCase> {};

TEST_P(IdentityTestsTest, EveryFailedTestGivesTheOneMessageAfterTheRelease) {
  // Works on a copy, so that everything but the case's own change stays as pinned and a refusal
  // can be put down to that change.
  CertificateScript script = pinned_;
  GetParam().change(script, platform_.fake_clock.now);
  if (GetParam().passes) {
    EXPECT_NE(Validate(script), nullptr);
    return;
  }
  test_support::ExpectFailure<InvalidOperationFailure>(kNotVerified, [&] { Validate(script); });
  EXPECT_TRUE(platform_.log.Contains("certificate released"));
}

// A usage extension that does not satisfy the check. Alone it makes the certificate fail; placed
// before the pinned extensions it must not hide the one that passes.
const CertificateExtension kServerAuthOnly{
    "2.5.29.37", false, {0x30, 0x0A, 0x06, 0x08, 0x2B, 0x06, 0x01, 0x05, 0x05, 0x07, 0x03, 0x01}};

// The validity cases fix both borders: a start equal to now passes and one second later fails,
// while an end equal to now fails and one second later passes. The thumbprint cases cover a
// changed last byte and a missing one, so the length counts as well. The subject must match as a
// whole and in case. In the last case the search has to go on past a first usage extension that
// lacks code signing.
INSTANTIATE_TEST_SUITE_P(
    Tests, IdentityTestsTest,
    ::testing::Values(
        IdentityCase{"OtherThumbprint", [](auto& s, auto) { s.thumbprint[19] ^= 0x01; }, false},
        IdentityCase{"ShortThumbprint", [](auto& s, auto) { s.thumbprint.pop_back(); }, false},
        IdentityCase{"SubjectInOtherCase",
                     [](auto& s, auto) { s.subject = "CN=Orvel private development"; }, false},
        IdentityCase{"SubjectWithFurtherAttribute",
                     [](auto& s, auto) { s.subject = "CN=Orvel Private Development, O=Orvel"; },
                     false},
        IdentityCase{"PrivateKey", [](auto& s, auto) { s.has_private_key = true; }, false},
        IdentityCase{"StartIsNow", [](auto& s, auto now) { s.not_before = now; }, true},
        IdentityCase{"NotYetValid", [](auto& s, auto now) { s.not_before = now + seconds{1}; },
                     false},
        IdentityCase{"EndIsNow", [](auto& s, auto now) { s.not_after = now; }, false},
        IdentityCase{"JustValid", [](auto& s, auto now) { s.not_after = now + seconds{1}; }, true},
        IdentityCase{"Expired", [](auto& s, auto now) { s.not_after = now - seconds{1}; }, false},
        IdentityCase{"NoUsage", [](auto& s, auto) { s.extensions.clear(); }, false},
        IdentityCase{"OtherUsagesOnly", [](auto& s, auto) { s.extensions = {kServerAuthOnly}; },
                     false},
        IdentityCase{
            "CodeSigningInALaterExtension",
            [](auto& s, auto) { s.extensions.insert(s.extensions.begin(), kServerAuthOnly); },
            true}),
    [](const auto& test_case) { return std::string(test_case.param.name); });

// Scripts with the expected thumbprint unless a case says otherwise.
class ContainsExactCertificateTest : public ::testing::Test {
 protected:
  // Built with push_back because unique_ptr cannot be copied out of a braced list. The order of
  // the scripts is kept, which matters where a near match has to come before the real one.
  std::vector<std::unique_ptr<Certificate>> Collection(std::vector<CertificateScript> scripts) {
    std::vector<std::unique_ptr<Certificate>> collection;
    for (auto& script : scripts) collection.push_back(std::make_unique<FakeCertificate>(script));
    return collection;
  }
  // The validity is built on a default time point, as this look takes no clock and ignores
  // validity. certificate_ is made from pinned_ and must stay declared after it.
  CertificateScript pinned_ = test_support::PinnedCertificateScript({});
  FakeCertificate certificate_{pinned_};
};

TEST_F(ContainsExactCertificateTest, FindsTheExactCertificateWhateverItsValidity) {
  CertificateScript expired = pinned_;
  expired.not_after = expired.not_before;
  CertificateScript other_encoding = pinned_;
  // Only the encoding changes; the scripted thumbprint stays the expected one. The entry is
  // therefore still a candidate, and the look has to go on to the next one instead of stopping at
  // it.
  other_encoding.encoding.back() ^= 1;
  EXPECT_TRUE(ContainsExactCertificate(Collection({pinned_}), certificate_));
  EXPECT_TRUE(
      ContainsExactCertificate(Collection({other_encoding, pinned_, pinned_}), certificate_));
  EXPECT_TRUE(ContainsExactCertificate(Collection({expired}), certificate_));
  EXPECT_TRUE(ContainsExactCertificate(Collection({pinned_}), certificate_,
                                       AsciiLower(kExpectedCertificateThumbprint)));
}

TEST_F(ContainsExactCertificateTest, AnotherEncodingUnderTheExpectedThumbprintIsNotIt) {
  CertificateScript one_byte = pinned_;
  one_byte.encoding[2] ^= 0x40;
  CertificateScript longer = pinned_;
  // The pinned encoding is a prefix of this one, and the shorter one below is a prefix of the
  // pinned one, so a comparison over the common length alone would wrongly accept both.
  longer.encoding.push_back(0);
  CertificateScript shorter = pinned_;
  shorter.encoding.pop_back();
  EXPECT_FALSE(ContainsExactCertificate(Collection({}), certificate_));
  EXPECT_FALSE(ContainsExactCertificate(Collection({one_byte, longer, shorter}), certificate_));
}

TEST_F(ContainsExactCertificateTest, SearchesByTheExpectedThumbprintNotTheGivenOne) {
  CertificateScript other = pinned_;
  // Encoding and thumbprint agree between the collection and the given certificate, yet the answer
  // is no, because candidates are picked by the expected thumbprint alone.
  other.thumbprint[0] ^= 1;
  // The collection holds the given certificate itself, under its own thumbprint.
  EXPECT_FALSE(ContainsExactCertificate(Collection({other}), FakeCertificate(other)));
}

// The machine's store, scripted.
class IsMachineCertificateEnrolledTest : public ::testing::Test {
 protected:
  // The script refers to store_ itself, so entries or callbacks that a test sets later still show
  // in the next look. store_ writes to platform_.log and must be declared after platform_.
  void SetUp() override { platform_.fake_certificates.ScriptStore(store_); }
  test_support::FakePlatform platform_;
  test_support::FakeTrustedPeople store_{platform_.log};
  CertificateScript pinned_ = test_support::PinnedCertificateScript({});
  FakeCertificate certificate_{pinned_};
};

TEST_F(IsMachineCertificateEnrolledTest, LooksReadOnlyAndClosesTheStoreBeforeAnswering) {
  EXPECT_FALSE(IsMachineCertificateEnrolled(platform_, certificate_));
  store_.entries = {pinned_};
  // Drops the events of the first look, so that the exact list below describes one look only. Any
  // further opening, or one with write access, would break the equality.
  platform_.log.Clear();
  EXPECT_TRUE(IsMachineCertificateEnrolled(platform_, certificate_));
  EXPECT_EQ(platform_.log.events(),
            (std::vector<std::string>{"store opened read-only", "store snapshot", "store closed"}));
}

TEST_F(IsMachineCertificateEnrolledTest, AStoreThatCannotBeOpenedCountsAsAbsent) {
  platform_.fake_certificates.open_store = [](StoreAccess) -> std::unique_ptr<CertificateStore> {
    throw CryptographicFailure("The system cannot find the file specified.");
  };
  EXPECT_FALSE(IsMachineCertificateEnrolled(platform_, certificate_));
}

// A failure raised while the store is open, and whether the look turns it into a plain no.
struct LookFailure {
  const char* name;
  std::function<void()> raise;
  bool answers_false;  // otherwise the failure goes on
};
void PrintTo(const LookFailure& test, std::ostream* out) { *out << test.name; }

class LookFailureTest : public IsMachineCertificateEnrolledTest,
                        public ::testing::WithParamInterface<LookFailure> {};

TEST_P(LookFailureTest, TheStoreIsClosedOnEveryPath) {
  // The certificate is present, so an answer of false can only come from the failure and not from
  // an empty store.
  store_.entries = {pinned_};
  store_.on_snapshot = GetParam().raise;
  if (GetParam().answers_false) {
    EXPECT_FALSE(IsMachineCertificateEnrolled(platform_, certificate_));
  } else {
    EXPECT_ANY_THROW(IsMachineCertificateEnrolled(platform_, certificate_));
  }
  EXPECT_EQ(platform_.log.events().back(), "store closed");
}

// Cryptographic, access and security failures count as not enrolled. The other kinds reach the
// caller, so a broken look is not mistaken for an absent certificate.
INSTANTIATE_TEST_SUITE_P(
    Kinds, LookFailureTest,
    ::testing::Values(LookFailure{"Cryptographic", [] { throw CryptographicFailure("x"); }, true},
                      LookFailure{"AccessDenied", [] { throw AccessDeniedFailure("x"); }, true},
                      LookFailure{"Security", [] { throw SecurityFailure("x"); }, true},
                      LookFailure{"InputOutput", [] { throw InputOutputFailure("x"); }, false},
                      LookFailure{"InvalidOperation", [] { throw InvalidOperationFailure("x"); },
                                  false},
                      LookFailure{"Platform", [] { throw PlatformFailure(5, "x"); }, false}),
    [](const auto& test_case) { return std::string(test_case.param.name); });

}  // namespace
}  // namespace orvel
