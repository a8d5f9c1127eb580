#include "update/installation_manifest.h"

#include <gtest/gtest.h>

#include "support/fake_platform.h"

namespace orvel {
namespace {

class InstallationManifestTest : public ::testing::Test {
 protected:
  InstallationManifest Make(std::vector<std::int32_t> parts, const std::string& address) {
    return InstallationManifest(PackageVersion(std::move(parts)),
                                *platform_.uris().ParseAbsolute(address));
  }
  test_support::FakePlatform platform_;
};

// Already in normalised form, so it can be compared directly with the parsed address.
constexpr char kPackage[] = "https://updates.orvel.test/orvel-private/packages/a.msix";

TEST_F(InstallationManifestTest, KeepsWhatItWasMadeWith) {
  const auto manifest = Make({1, 2, 3, 0}, kPackage);
  EXPECT_EQ(manifest.Version(), PackageVersion({1, 2, 3, 0}));
  EXPECT_EQ(manifest.PackageUri().absolute, kPackage);
}

TEST_F(InstallationManifestTest, WritesItsFields) {
  EXPECT_EQ(Make({1, 2, 3, 0}, kPackage).ToString(),
            "InstallationManifest { Version = 1.2.3.0, PackageUri = "
            "https://updates.orvel.test/orvel-private/packages/a.msix }");
}

TEST_F(InstallationManifestTest, EqualityFollowsVersionAndAddress) {
  const auto manifest = Make({1, 2, 3, 0}, kPackage);
  EXPECT_TRUE(manifest == manifest);
  // Addresses compare in their normalised form.
  const auto same =
      Make({1, 2, 3, 0}, "HTTPS://Updates.Orvel.TEST:443/orvel-private/x/../packages/a.msix");
  // Scheme and host become lower case, the default port 443 goes, and x/../ folds away.
  EXPECT_TRUE(manifest == same);
  EXPECT_EQ(manifest.GetHashCode(), same.GetHashCode());

  EXPECT_FALSE(manifest == Make({1, 2, 4, 0}, kPackage));
  // A missing fourth part is not taken as zero.
  EXPECT_FALSE(manifest == Make({1, 2, 3}, kPackage));
  EXPECT_FALSE(manifest ==
               Make({1, 2, 3, 0}, "https://updates.orvel.test/orvel-private/packages/b.msix"));
}

}  // namespace
}  // namespace orvel
