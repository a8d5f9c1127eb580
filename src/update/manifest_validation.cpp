/*
 * Turns downloaded manifest bytes into an InstallationManifest, or throws at the first rule they
 * break. The XML is parsed under strict limits, then the root and package identity, the version,
 * the package address and the update settings are tested in that order. The version text ties the
 * parts together: the root, the package element and the package's file name must all agree on it.
 * The find helpers return nothing for a missing element or attribute, which lets the checks chain
 * without null tests of their own.
 */
#include "update/manifest_validation.h"

#include <optional>
#include <string>
#include <string_view>

#include "identity/package_identity.h"
#include "platform/failure.h"
#include "update/approved_server.h"
#include "update/package_file_name_pattern.h"

namespace orvel {
namespace {

constexpr std::string_view kAppInstallerNamespace =
    "http://schemas.microsoft.com/appx/appinstaller/2021";
// Begins and ends with a slash, so folder plus file name forms the complete path.
constexpr std::string_view kPackagesFolder = "/orvel-private/packages/";

constexpr char kNoPackage[] = "The update manifest has no Orvel package.";
constexpr char kNotApprovedPackage[] =
    "The update manifest does not identify the approved Orvel package.";
constexpr char kVersionMissing[] = "The Orvel package version is missing.";
constexpr char kVersionInvalid[] = "The Orvel package version is invalid.";
constexpr char kVersionsDiffer[] = "The update manifest versions do not match.";
constexpr char kAddressMissing[] = "The Orvel package address is missing.";
constexpr char kAddressInvalid[] = "The Orvel package address is invalid.";
constexpr char kPathMismatch[] = "The update manifest package path does not match its version.";
constexpr char kUpdateSettingsInvalid[] =
    "The Orvel automatic-update settings are missing or invalid.";

void Require(bool passed, const char* message) {
  if (!passed) throw InvalidOperationFailure(message);
}

// The namespace must match as well, so a like-named element from another schema version is not
// found.
bool IsAppInstallerElement(const XmlElement& element, std::string_view local_name) {
  return element.namespace_uri == kAppInstallerNamespace && element.local_name == local_name;
}

// The first direct child of that name, if any.
const XmlElement* FindChild(const XmlElement* parent, std::string_view local_name) {
  // Accepting null lets a lookup below a missing element simply find nothing.
  if (parent == nullptr) return nullptr;
  for (const auto& child : parent->children) {
    if (IsAppInstallerElement(child, local_name)) return &child;
  }
  return nullptr;
}

// An attribute written without a prefix.
std::optional<std::string_view> FindAttribute(const XmlElement* element,
                                              std::string_view local_name) {
  if (element == nullptr) return std::nullopt;
  for (const auto& attribute : element->attributes) {
    if (attribute.namespace_uri.empty() && attribute.local_name == local_name) {
      return attribute.value;
    }
  }
  return std::nullopt;
}

bool AttributeEquals(const XmlElement* element, std::string_view local_name,
                     std::string_view expected) {
  // An absent attribute equals no expected text, not even an empty one. The comparison is exact,
  // including case.
  return FindAttribute(element, local_name) == expected;
}

PackageVersion ReadOfferedVersion(std::string_view version_text) {
  const auto version = PackageVersion::Parse(version_text);
  Require(version && version->parts().size() == 4 && version->parts()[3] == 0, kVersionInvalid);
  return *version;
}

Uri ReadPackageAddress(Platform& platform, const XmlElement& package,
                       std::string_view version_text) {
  const auto address_text = FindAttribute(&package, "Uri");
  Require(address_text.has_value(), kAddressMissing);
  auto address = platform.uris().ParseAbsolute(*address_text);
  Require(address.has_value(), kAddressInvalid);
  // Throws its own message when the host, scheme, port or the other address parts are not
  // approved.
  ValidateServiceUri(platform, *address);

  const std::string_view path = address->path;
  // Takes what follows the last slash; without a slash, rfind gives npos, and adding 1 wraps to 0,
  // so the whole path is taken.
  const std::string_view file_name = path.substr(path.rfind('/') + 1);
  const auto group = PackageFileNamePattern::Instance().Match(file_name);
  Require(group.has_value(), kPathMismatch);
  // Comparing the whole path rules out extra or different folders, which the file name match alone
  // would let through.
  Require(path == std::string(kPackagesFolder) + std::string(file_name), kPathMismatch);
  Require(std::string(*group) + ".0" == version_text, kPathMismatch);
  return *std::move(address);
}

void CheckUpdateSettings(const XmlElement& root) {
  const XmlElement* update_settings = FindChild(&root, "UpdateSettings");
  // If UpdateSettings is missing, on_launch is null too and the first check below fails.
  const XmlElement* on_launch = FindChild(update_settings, "OnLaunch");
  Require(AttributeEquals(on_launch, "HoursBetweenUpdateChecks", "0"), kUpdateSettingsInvalid);
  Require(AttributeEquals(on_launch, "ShowPrompt", "false"), kUpdateSettingsInvalid);
  Require(AttributeEquals(on_launch, "UpdateBlocksActivation", "false"), kUpdateSettingsInvalid);
  // Only the element's presence counts; its content is not read.
  Require(FindChild(update_settings, "AutomaticBackgroundTask") != nullptr, kUpdateSettingsInvalid);
}

}  // namespace

InstallationManifest ParseAndValidateManifest(Platform& platform,
                                              std::span<const std::uint8_t> manifest_bytes,
                                              const Uri& manifest_address) {
  // These limits must be set before parsing: no document type, so no entity declarations, nothing
  // fetched from outside, and a cap on characters.
  XmlReaderSettings settings;
  settings.prohibit_document_type = true;
  settings.resolve_external_resources = false;
  settings.max_characters = 65536;
  const XmlElement root = platform.xml().ParseDocument(manifest_bytes, settings);

  // Points into root, which must stay alive and unchanged while package is used. The search
  // precedes the root's own check, so a wrong root without a package is reported as having no
  // package.
  const XmlElement* package = FindChild(&root, "MainPackage");
  Require(package != nullptr, kNoPackage);
  Require(IsAppInstallerElement(root, "AppInstaller"), kNotApprovedPackage);
  // The manifest must name the very address the caller passed in, character for character.
  Require(AttributeEquals(&root, "Uri", manifest_address.absolute), kNotApprovedPackage);
  Require(AttributeEquals(package, "Name", kPackageName), kNotApprovedPackage);
  Require(AttributeEquals(package, "Publisher", kPublisher), kNotApprovedPackage);
  Require(AttributeEquals(package, "ProcessorArchitecture", kProcessorArchitecture),
          kNotApprovedPackage);

  const auto version_text = FindAttribute(package, "Version");
  Require(version_text.has_value(), kVersionMissing);
  PackageVersion version = ReadOfferedVersion(*version_text);
  // Compared as text, not as parsed numbers; a root without a version counts as empty text.
  Require(FindAttribute(&root, "Version").value_or("") == *version_text, kVersionsDiffer);

  Uri package_uri = ReadPackageAddress(platform, *package, *version_text);
  CheckUpdateSettings(root);
  return InstallationManifest(std::move(version), std::move(package_uri));
}

}  // namespace orvel
