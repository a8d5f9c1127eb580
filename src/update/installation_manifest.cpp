/*
 * Gives the manifest value its text form, equality and hash, the last two built on the same two
 * fields.
 */
#include "update/installation_manifest.h"

#include <functional>
#include <utility>

namespace orvel {
namespace {

void Combine(std::size_t& hash, std::size_t value) {
  hash ^= value + 0x9e3779b97f4a7c15ULL + (hash << 6) + (hash >> 2);
}

}  // namespace

InstallationManifest::InstallationManifest(PackageVersion version, Uri package_uri)
    : version_(std::move(version)), package_uri_(std::move(package_uri)) {}

std::string InstallationManifest::ToString() const {
  return "InstallationManifest { Version = " + version_.ToString() +
         ", PackageUri = " + package_uri_.absolute + " }";
}

// Hashes exactly what equality compares: the version's parts and the address's normalised form.
std::size_t InstallationManifest::GetHashCode() const {
  std::size_t hash = 0;
  for (const auto part : version_.parts()) Combine(hash, std::hash<std::int32_t>{}(part));
  Combine(hash, std::hash<std::string>{}(package_uri_.absolute));
  return hash;
}

// Equal manifests must hash alike, so GetHashCode may not read anything that is not compared here.
bool operator==(const InstallationManifest& a, const InstallationManifest& b) {
  return a.version_ == b.version_ && a.package_uri_ == b.package_uri_;
}

}  // namespace orvel
