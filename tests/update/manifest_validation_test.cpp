#include "update/manifest_validation.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "manifest_fixture.h"
#include "support/fake_platform.h"

namespace orvel {
namespace {

using test_support::ApprovedHost;
using test_support::ManifestAddressText;
using test_support::ValidManifest;

// Path expected after the host in the result; it must stay equal to the package path written in
// ValidManifest.
constexpr char kPackageFile[] = "/orvel-private/packages/Orvel-PrivateTest-1.2.3-x64.msix";

using Edits = std::vector<std::pair<std::string, std::string>>;

// The valid manifest with each edit applied to the first occurrence of its text; "HOST" in an
// edit stands for the approved host.
std::string Edited(const Edits& edits) {
  std::string text = ValidManifest();
  // Each pair is copied, so putting in the host changes neither the caller's edits nor the
  // parameters shared by the test suite.
  for (auto [from, to] : edits) {
    for (std::string* part : {&from, &to}) {
      // The search starts again from the front after each replacement. It ends because
      // ApprovedHost is in lower case and so can never bring in a new "HOST".
      for (auto at = part->find("HOST"); at != std::string::npos; at = part->find("HOST")) {
        part->replace(at, 4, ApprovedHost());
      }
    }
    // Edits run in order on the text as changed so far, so an earlier edit can create, move or
    // remove what a later one looks for.
    const auto at = text.find(from);
    if (at == std::string::npos) {
      // Without this an edit that no longer fits the fixture would leave the manifest valid or
      // broken in another way, and the case would test something else. The failure is not fatal,
      // so the remaining edits still run.
      ADD_FAILURE() << "the fixture lacks: " << from;
      continue;
    }
    text.replace(at, from.size(), to);
  }
  return text;
}

// The span only borrows the string's storage, so the string must outlive its use. Validate meets
// this by holding the text until the parse returns. Zero bytes are kept because the length comes
// from size().
std::span<const std::uint8_t> AsBytes(const std::string& text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

class ManifestValidationTest : public ::testing::Test {
 protected:
  InstallationManifest Validate(const std::string& text) {
    return ParseAndValidateManifest(platform_, AsBytes(text),
                                    *platform_.uris().ParseAbsolute(ManifestAddressText()));
  }
  test_support::FakePlatform platform_;
};

TEST_F(ManifestValidationTest, ValidManifestGivesVersionAndAddress) {
  const auto manifest = Validate(ValidManifest());
  EXPECT_EQ(manifest.Version(), PackageVersion({1, 2, 3, 0}));
  EXPECT_EQ(manifest.PackageUri().absolute, "https://" + ApprovedHost() + kPackageFile);
}

// One edit list and the version it must still give. googletest finds PrintTo through the type and
// prints the short name instead of the raw bytes of the struct.
struct AcceptedCase {
  const char* name;
  Edits edits;
  std::vector<std::int32_t> version;
  friend void PrintTo(const AcceptedCase& c, std::ostream* os) { *os << c.name; }
};

class AcceptedManifestTest : public ManifestValidationTest,
                             public ::testing::WithParamInterface<AcceptedCase> {};

// Returning at all means that no test refused the document; the version then shows that the edits
// did not change how it was read.
TEST_P(AcceptedManifestTest, PassesEveryTest) {
  EXPECT_EQ(Validate(Edited(GetParam().edits)).Version(), PackageVersion(GetParam().version));
}

const std::string kClose = "</AppInstaller>";

INSTANTIATE_TEST_SUITE_P(
    Variants, AcceptedManifestTest,
    ::testing::Values(
        AcceptedCase{"LeadingZerosThatTheFileNameShares",
                     {{"Version=\"1.2.3.0\">", "Version=\"01.2.3.0\">"},
                      {"Version=\"1.2.3.0\"\n", "Version=\"01.2.3.0\"\n"},
                      {"Orvel-PrivateTest-1.2.3", "Orvel-PrivateTest-01.2.3"}},
                     {1, 2, 3, 0}},
        AcceptedCase{"SecondPackageHoldsAnything",
                     {{"  <UpdateSettings>",
                       "  <MainPackage Name=\"x\" Uri=\"ftp://a\"/>\n  <UpdateSettings>"}},
                     {1, 2, 3, 0}},
        AcceptedCase{"UnnamedElementsAttributesAndComments",
                     {{"<UpdateSettings>",
                       "<!-- note --><?pi data?><Dependencies><X/></Dependencies>"
                       "<UpdateSettings Extra=\"1\">text"},
                      {"<MainPackage ", "<MainPackage Extra=\"y\" "}},
                     {1, 2, 3, 0}},
        AcceptedCase{"PrefixedElements",
                     {{"<AppInstaller xmlns=", "<a:AppInstaller xmlns:a="},
                      {"<MainPackage", "<a:MainPackage"},
                      {"<UpdateSettings>", "<a:UpdateSettings>"},
                      {"<OnLaunch", "<a:OnLaunch"},
                      {"<AutomaticBackgroundTask", "<a:AutomaticBackgroundTask"},
                      {"</UpdateSettings>", "</a:UpdateSettings>"},
                      {kClose, "</a:AppInstaller>"}},
                     {1, 2, 3, 0}},
        AcceptedCase{
            "BackgroundTaskWithContent",
            {{"<AutomaticBackgroundTask />",
              "<AutomaticBackgroundTask Any=\"1\"><Child/>text</AutomaticBackgroundTask>"}},
            {1, 2, 3, 0}},
        AcceptedCase{"PackageAddressInOtherLetterCaseAndPort",
                     {{"Uri=\"https://HOST/orvel-private/packages",
                       "Uri=\"HTTPS://HOST:443/orvel-private/packages"}},
                     {1, 2, 3, 0}}),
    [](const auto& test_case) { return std::string(test_case.param.name); });

// The message is compared in full, so it tells which test refused the document and not merely that
// one did.
struct RefusedCase {
  const char* name;
  Edits edits;
  std::string message;
  friend void PrintTo(const RefusedCase& c, std::ostream* os) { *os << c.name; }
};

class RefusedManifestTest : public ManifestValidationTest,
                            public ::testing::WithParamInterface<RefusedCase> {};

// FAIL leaves the test body when nothing is thrown. A failure of another kind is not caught here
// and goes up to googletest, which reports the case as failed.
TEST_P(RefusedManifestTest, FailsWithTheMessageOfTheBrokenTest) {
  try {
    Validate(Edited(GetParam().edits));
    FAIL() << "accepted";
  } catch (const InvalidOperationFailure& failure) {
    EXPECT_EQ(failure.message(), GetParam().message);
  }
}

// Several broken rules share one message, so a case with kNotApproved cannot tell the root's name
// from its Uri or from the package identity.
const std::string kNoPackage = "The update manifest has no Orvel package.";
const std::string kNotApproved =
    "The update manifest does not identify the approved Orvel package.";
const std::string kVersionMissing = "The Orvel package version is missing.";
const std::string kVersionInvalid = "The Orvel package version is invalid.";
const std::string kVersionsDiffer = "The update manifest versions do not match.";
const std::string kAddressMissing = "The Orvel package address is missing.";
const std::string kAddressInvalid = "The Orvel package address is invalid.";
const std::string kUnapproved = "The installer received an unapproved server address.";
const std::string kPathMismatch = "The update manifest package path does not match its version.";
const std::string kSettings = "The Orvel automatic-update settings are missing or invalid.";

// The line end picks the package's Version and the > in kRootVersion picks the root's. Without
// them the first match would be the root's for both.
const std::string kPackageVersion = "Version=\"1.2.3.0\"\n";
const std::string kRootVersion = "Version=\"1.2.3.0\">";
// Stops after the folder, so an edit can change scheme, host or port and leave the file name as it
// was.
const std::string kPackageUri = "Uri=\"https://HOST/orvel-private/packages/";
const std::string kRootUri = "Uri=\"https://HOST/orvel-private/updates/Orvel.appinstaller\"";

INSTANTIATE_TEST_SUITE_P(
    BrokenTests, RefusedManifestTest,
    ::testing::Values(
        // The package element, found before the root's name is judged.
        RefusedCase{
            "OtherSchemaRevision", {{"appinstaller/2021", "appinstaller/2018"}}, kNoPackage},
        RefusedCase{"NoNamespace",
                    {{"xmlns=\"http://schemas.microsoft.com/appx/appinstaller/2021\"", ""}},
                    kNoPackage},
        RefusedCase{"PackageInOtherNamespace",
                    {{"<MainPackage ", "<MainPackage xmlns=\"urn:other\" "}},
                    kNoPackage},
        RefusedCase{"PackageNotADirectChild",
                    {{"<MainPackage ", "<Wrapper><MainPackage "},
                     {"-x64.msix\" />", "-x64.msix\" /></Wrapper>"}},
                    kNoPackage},
        // The root.
        RefusedCase{"OtherRootName",
                    {{"<AppInstaller ", "<Installer "}, {kClose, "</Installer>"}},
                    kNotApproved},
        RefusedCase{"RootUriMissing", {{kRootUri, ""}}, kNotApproved},
        RefusedCase{
            "RootUriInOtherCase", {{"Orvel.appinstaller\"", "Orvel.AppInstaller\""}}, kNotApproved},
        RefusedCase{"RootUriWithTrailingSlash",
                    {{"Orvel.appinstaller\"", "Orvel.appinstaller/\""}},
                    kNotApproved},
        RefusedCase{"RootUriWithWhiteSpace",
                    {{"Uri=\"https://HOST/orvel-private/updates",
                      "Uri=\" https://HOST/orvel-private/updates"}},
                    kNotApproved},
        RefusedCase{"RootUriWithPort",
                    {{"Uri=\"https://HOST/orvel-private/updates",
                      "Uri=\"https://HOST:443/orvel-private/updates"}},
                    kNotApproved},
        // The package identity.
        RefusedCase{"NameInOtherCase",
                    {{"Orvel.PrivateDevelopment", "orvel.privatedevelopment"}},
                    kNotApproved},
        RefusedCase{"NameMissing", {{"Name=\"Orvel.PrivateDevelopment\"", ""}}, kNotApproved},
        RefusedCase{"OtherPublisher",
                    {{"CN=Orvel Private Development", "CN=Orvel Private Development "}},
                    kNotApproved},
        RefusedCase{"OtherArchitecture", {{"\"x64\"", "\"X64\""}}, kNotApproved},
        // The version.
        RefusedCase{"PackageVersionMissing", {{kPackageVersion, "\n"}}, kVersionMissing},
        RefusedCase{"PackageVersionEmpty", {{kPackageVersion, "Version=\"\"\n"}}, kVersionInvalid},
        RefusedCase{"ThreeParts", {{kPackageVersion, "Version=\"1.2.3\"\n"}}, kVersionInvalid},
        RefusedCase{
            "FourthPartNotZero", {{kPackageVersion, "Version=\"1.2.3.1\"\n"}}, kVersionInvalid},
        RefusedCase{
            "PartTooLarge", {{kPackageVersion, "Version=\"2147483648.2.3.0\"\n"}}, kVersionInvalid},
        RefusedCase{"RootVersionMissing", {{kRootVersion, ">"}}, kVersionsDiffer},
        RefusedCase{
            "RootVersionDiffers", {{kRootVersion, "Version=\"1.2.3.00\">"}}, kVersionsDiffer},
        // The package address.
        RefusedCase{
            "PackageUriMissing",
            {{"Uri=\"https://HOST/orvel-private/packages/Orvel-PrivateTest-1.2.3-x64.msix\"", ""}},
            kAddressMissing},
        RefusedCase{
            "PackageUriEmpty",
            {{"Uri=\"https://HOST/orvel-private/packages/Orvel-PrivateTest-1.2.3-x64.msix\"",
              "Uri=\"\""}},
            kAddressInvalid},
        RefusedCase{"PackageUriRelative",
                    {{kPackageUri, "Uri=\"/orvel-private/packages/"}},
                    kAddressInvalid},
        RefusedCase{
            "PlainHttp", {{kPackageUri, "Uri=\"http://HOST/orvel-private/packages/"}}, kUnapproved},
        RefusedCase{"OtherHost",
                    {{kPackageUri, "Uri=\"https://cdn.example.test/orvel-private/packages/"}},
                    kUnapproved},
        RefusedCase{"OtherPort",
                    {{kPackageUri, "Uri=\"https://HOST:8443/orvel-private/packages/"}},
                    kUnapproved},
        RefusedCase{"UserInformation",
                    {{kPackageUri, "Uri=\"https://me@HOST/orvel-private/packages/"}},
                    kUnapproved},
        RefusedCase{"Query", {{"-x64.msix\"", "-x64.msix?v=1\""}}, kUnapproved},
        RefusedCase{"Fragment", {{"-x64.msix\"", "-x64.msix#f\""}}, kUnapproved},
        // The file name and its version.
        RefusedCase{
            "FileNameInOtherCase", {{"Orvel-PrivateTest-", "orvel-privatetest-"}}, kPathMismatch},
        RefusedCase{"FileForOtherArchitecture", {{"-x64.msix", "-arm64.msix"}}, kPathMismatch},
        RefusedCase{"FileWithOtherExtension", {{"-x64.msix", "-x64.appx"}}, kPathMismatch},
        RefusedCase{"FileNameEscaped", {{"-x64.msix", "-x64%2Emsix"}}, kPathMismatch},
        RefusedCase{"FileInOtherFolder",
                    {{"/orvel-private/packages/", "/orvel-private/other/"}},
                    kPathMismatch},
        RefusedCase{"FileOneFolderDeeper",
                    {{"/orvel-private/packages/", "/orvel-private/packages/beta/"}},
                    kPathMismatch},
        RefusedCase{"FileForOtherVersion",
                    {{"Orvel-PrivateTest-1.2.3", "Orvel-PrivateTest-1.2.4"}},
                    kPathMismatch},
        RefusedCase{
            "VersionWithExtraZero",
            {{kRootVersion, "Version=\"1.2.3.00\">"}, {kPackageVersion, "Version=\"1.2.3.00\"\n"}},
            kPathMismatch},
        RefusedCase{
            "VersionWithWhiteSpace",
            {{kRootVersion, "Version=\" 1.2.3.0\">"}, {kPackageVersion, "Version=\" 1.2.3.0\"\n"}},
            kPathMismatch},
        // The update settings.
        RefusedCase{"UpdateSettingsMissing",
                    {{"<UpdateSettings>", "<Other>"}, {"</UpdateSettings>", "</Other>"}},
                    kSettings},
        RefusedCase{"OnLaunchUnderTheRoot",
                    {{"<UpdateSettings>\n    <OnLaunch", "<OnLaunch"},
                     {"\"false\" />\n", "\"false\" />\n  <UpdateSettings>\n"}},
                    kSettings},
        RefusedCase{"HoursWrittenTwice",
                    {{"HoursBetweenUpdateChecks=\"0\"", "HoursBetweenUpdateChecks=\"00\""}},
                    kSettings},
        RefusedCase{"HoursMissing", {{"HoursBetweenUpdateChecks=\"0\"", ""}}, kSettings},
        RefusedCase{
            "ShowPromptCapitalised", {{"ShowPrompt=\"false\"", "ShowPrompt=\"False\""}}, kSettings},
        RefusedCase{"UpdateBlocksActivation",
                    {{"UpdateBlocksActivation=\"false\"", "UpdateBlocksActivation=\"true\""}},
                    kSettings},
        RefusedCase{"BackgroundTaskMissing", {{"<AutomaticBackgroundTask />", ""}}, kSettings},
        RefusedCase{
            "BackgroundTaskInOtherNamespace",
            {{"<AutomaticBackgroundTask />", "<AutomaticBackgroundTask xmlns=\"urn:other\"/>"}},
            kSettings}),
    [](const auto& test_case) { return std::string(test_case.param.name); });

// Holds whole documents and not edits, because some cases, such as the empty one, are not variants
// of the valid manifest.
class UnreadableManifestTest
    : public ManifestValidationTest,
      public ::testing::WithParamInterface<std::pair<const char*, std::string>> {};

// The kind of failure is what matters here: these documents must stop in the XML reader, before
// the manifest's own rules are applied.
TEST_P(UnreadableManifestTest, FailsWithTheReadersFailure) {
  EXPECT_THROW(Validate(GetParam().second), XmlFailure);
}

// The first 200 characters of the fixture end long before the closing root tag, so elements stay
// open. The DOCTYPE case is well-formed XML and is refused for the declaration alone. The last
// case adds a comment of 65536 characters inside the root; a short comment is accepted there, as
// the accepted variants show, so only the size can be the reason.
INSTANTIATE_TEST_SUITE_P(
    Documents, UnreadableManifestTest,
    ::testing::Values(
        std::pair<const char*, std::string>{"Empty", ""},
        std::pair<const char*, std::string>{"DeclarationOnly", "<?xml version=\"1.0\"?>"},
        std::pair<const char*, std::string>{"NotWellFormed", ValidManifest().substr(0, 200)},
        std::pair<const char*, std::string>{
            "DocumentType",
            Edited({{"<AppInstaller ", "<!DOCTYPE AppInstaller []>\n<AppInstaller "}})},
        std::pair<const char*, std::string>{
            "TooManyCharacters",
            Edited({{kClose, "<!--" + std::string(65536, 'x') + "-->" + kClose}})}),
    [](const auto& test_case) { return std::string(test_case.param.first); });

// The same document in UTF-16, named by its byte-order mark, reads the same.
TEST_F(ManifestValidationTest, EncodingComesFromTheByteOrderMark) {
  std::string text = ValidManifest();
  // The declaration must name the new encoding too, or it would contradict the bytes built below.
  // The 5 is the length of "utf-8".
  text.replace(text.find("utf-8"), 5, "utf-16");
  std::string utf16 = "\xFF\xFE";
  // Little-endian UTF-16 puts the low byte first, so an ASCII character is followed by a zero
  // byte: < becomes 3C 00. The braces append both bytes; a C string would stop at the zero. This
  // holds only while the fixture is pure ASCII.
  for (const char c : text) utf16 += {c, '\0'};
  EXPECT_EQ(Validate(utf16).Version(), PackageVersion({1, 2, 3, 0}));
}

}  // namespace
}  // namespace orvel
