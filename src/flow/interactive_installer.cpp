/*
 * Takes a run from the server's manifest to an installed, opened package and turns its outcome
 * into a message box and an exit code. The manifest is downloaded and validated first, and its
 * version decides between opening what is already installed and installing. An installation needs
 * the certificate downloaded, validated and enrolled in the machine store before Windows is asked
 * to add the package, because Windows refuses a package whose signer it does not trust. Failures
 * travel as exceptions to the one handler in RunInteractiveInstaller, where package_in_place
 * selects the wording.
 */
#include "flow/interactive_installer.h"

#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "flow/user_messages.h"
#include "flow/work_folder.h"
#include "identity/package_identity.h"
#include "package/package_commands.h"
#include "package/windows_integration.h"
#include "platform/failure.h"
#include "trust/certificate_identity.h"
#include "trust/elevated_operations.h"
#include "update/bounded_download.h"
#include "update/manifest_validation.h"

namespace orvel {
namespace {

constexpr char kManifestFileName[] = "Orvel.appinstaller";
constexpr char kCertificateFileName[] = "Orvel.PrivateDevelopment.cer";

// Turns a missing parse result into an exception, so callers can use the address without checking
// it. Both calls happen inside the try block of RunInteractiveInstaller, so the failure ends in
// its error box.
Uri ParseAddress(Platform& platform, const std::string& text) {
  auto address = platform.uris().ParseAbsolute(text);
  if (!address)
    throw InvalidOperationFailure("The installer received an unapproved server address.");
  return *std::move(address);
}

// The two constants are joined with nothing between them, which works because kManifestPath begins
// with a slash. Without that slash the host name and the first folder would run together.
Uri ManifestAddress(Platform& platform) {
  return ParseAddress(platform,
                      "https://" + std::string(kApprovedServerHost) + std::string(kManifestPath));
}

// The certificate lies beside the package file, under the same name with ".cer".
Uri CertificateAddress(Platform& platform, const Uri& package_uri) {
  // The last five characters are dropped whatever they are, so the package address has to end in a
  // five-character extension: "App.msix" becomes "App.cer". The size test keeps the unsigned
  // subtraction from wrapping round on a text shorter than five characters, which leaves only
  // ".cer" to be parsed.
  const std::string& text = package_uri.absolute;
  return ParseAddress(platform, text.substr(0, text.size() < 5 ? 0 : text.size() - 5) + ".cer");
}

// Names the version found on the machine, which may be newer than the one the server offers.
std::string AlreadyInstalledText(const PackageVersion& installed,
                                 const std::optional<std::string>& note) {
  return "Orvel " + installed.ToString() +
         " is already installed and is now open.\n\nIt is available from the Start menu and "
         "Desktop. Startup follows the choice made inside Orvel Setup." +
         DescribeIntegrationNote(note);
}

// Names the version from the manifest, since the installed version is not read again after the
// installation.
std::string InstallationCompleteText(const PackageVersion& offered,
                                     const std::optional<std::string>& note) {
  return "Orvel " + offered.ToString() +
         " is installed and open.\n\nIt is available from the Start menu and Desktop. Startup "
         "follows the choice made inside Orvel Setup. Future signed updates install "
         "automatically." +
         DescribeIntegrationNote(note);
}

// Installs the package; after a failure, a certificate that this run added is taken out again.
void InstallWithRollback(Platform& platform, const std::string& manifest_copy_path,
                         bool trust_added, const Certificate& certificate,
                         const std::string& certificate_path) {
  try {
    // Only this call is covered by the rollback. A failure in the later shortcut step leaves the
    // certificate enrolled, because by then the package is installed.
    InstallPackage(platform, manifest_copy_path);
  } catch (...) {
    // A certificate that was already enrolled before this run is left in place, and the
    // installation failure goes on unchanged.
    if (!trust_added) throw;
    // Saved before the cleanup starts, because inside the inner handler std::current_exception()
    // returns the cleanup failure instead. The aggregate needs both.
    const std::exception_ptr installation_failure = std::current_exception();
    try {
      RemoveMachineCertificate(platform, &certificate, certificate_path);
    } catch (...) {
      // The user must now act by hand, so this text replaces that of the installation failure.
      // ToUserMessage looks only at the outer failure; the two causes are attached but not
      // displayed.
      throw InvalidOperationFailure(
          "Windows did not install Orvel, and it could not remove the private-development trust "
          "certificate. Approve the cleanup prompt or remove the exact Orvel Private "
          "Development certificate from Local Computer > Trusted People.",
          std::make_exception_ptr(
              AggregateFailure({installation_failure, std::current_exception()})));
    }
    // The inner try block has ended here, so this rethrows the original installation failure with
    // its own type, which ToUserMessage depends on.
    throw;
  }
}

void ShowFailure(Platform& platform, const std::exception& failure, bool package_in_place) {
  const std::string text = ToUserMessage(failure);
  // The flag tells a failed installation from a failure after it. In the second case the text must
  // not say that Orvel is missing, because the user can already open it.
  if (package_in_place) {
    ShowMessage(platform,
                "Orvel was installed, but Windows could not finish its shortcuts or open it.\n\n"
                "You can open Orvel from the Start menu.\n\n" +
                    text,
                "Orvel post-install setup needs attention", MessageBoxIcon::kError);
  } else {
    ShowMessage(platform, "Orvel was not installed.\n\n" + text, "Orvel installation failed",
                MessageBoxIcon::kError);
  }
}

}  // namespace

int RunInteractiveInstaller(Platform& platform) {
  // The folder and the certificate are declared outside the try block so that the cleanup after
  // the handler can still reach them when a step throws.
  std::optional<std::string> work_folder;
  std::unique_ptr<Certificate> certificate;
  bool package_in_place = false;
  int exit_code = kExitShownFailure;
  try {
    work_folder = CreateTemporaryDirectory(platform);
    // Leaving this block by any path releases the client: before an error box is shown, and
    // after a success box has been closed.
    const std::unique_ptr<HttpClient> client = CreateHttpClient(platform);
    const Uri manifest_address = ManifestAddress(platform);
    // The bytes are kept because the same ones are written to the work folder later. Windows
    // therefore installs from exactly the manifest that was validated here, not from a second
    // download.
    const std::vector<std::uint8_t> manifest_bytes =
        DownloadBounded(platform, *client, manifest_address, kManifestDownloadLimit);
    const InstallationManifest manifest =
        ParseAndValidateManifest(platform, manifest_bytes, manifest_address);
    const std::optional<PackageVersion> installed = ReadInstalledVersion(platform);

    if (installed && manifest.Version() <= *installed) {
      // Set before the integration step, so that a failure there is reported as a setup problem
      // and not as a missing installation.
      package_in_place = true;
      const auto note = TryConfigureWindowsIntegrationAndOpen(platform);
      ShowMessage(platform, AlreadyInstalledText(*installed, note), "Orvel is already installed",
                  MessageBoxIcon::kInformation);
      // Reached only after the box has been closed. An exception from the integration step or the
      // box skips this line and leads to the failure code.
      exit_code = kExitSuccess;
    } else {
      const Uri certificate_address = CertificateAddress(platform, manifest.PackageUri());
      const std::vector<std::uint8_t> certificate_bytes =
          DownloadBounded(platform, *client, certificate_address, kCertificateDownloadLimit);
      // Validation comes before the bytes are written or enrolled, so a rejected certificate ends
      // the run with the machine store untouched.
      certificate = ValidateCertificate(platform, certificate_bytes);
      FileSystem& files = platform.files();
      const std::string manifest_copy_path = files.JoinPath(*work_folder, kManifestFileName);
      files.WriteWholeFile(manifest_copy_path, manifest_bytes);
      const std::string certificate_path = files.JoinPath(*work_folder, kCertificateFileName);
      files.WriteWholeFile(certificate_path, certificate_bytes);
      // The result records whether this run added the certificate. InstallWithRollback needs it to
      // decide whether a failed installation may remove it again.
      const bool trust_added =
          EnsureMachineCertificateEnrolled(platform, certificate.get(), certificate_path);
      InstallWithRollback(platform, manifest_copy_path, trust_added, *certificate,
                          certificate_path);
      // This must stay behind the installation and ahead of the integration step; set any earlier,
      // a failed installation would be announced as an installed Orvel.
      package_in_place = true;
      const auto note = TryConfigureWindowsIntegrationAndOpen(platform);
      ShowMessage(platform, InstallationCompleteText(manifest.Version(), note),
                  "Orvel installation complete", MessageBoxIcon::kInformation);
      exit_code = kExitSuccess;
    }
  } catch (const std::exception& failure) {
    ShowFailure(platform, failure, package_in_place);
    exit_code = kExitShownFailure;
  }
  certificate.reset();
  // The folder is empty as an optional when its creation failed, and then there is nothing to
  // delete. Deletion comes last because the certificate and manifest copies are needed up to the
  // end of the installation and its rollback.
  if (work_folder) TryDeleteTemporaryDirectory(platform, *work_folder);
  return exit_code;
}

}  // namespace orvel
