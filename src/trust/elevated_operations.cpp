/*
 * Changes the machine's certificate store from an unelevated parent by running this same
 * executable elevated and judging the outcome. Both public operations look into the store first
 * and start a child only if there is something to change. Afterwards they accept the child's exit
 * code only together with a second look at the store. The child's start, its bounded wait and its
 * termination on timeout all sit in RunElevatedCertificateOperation.
 */
#include "trust/elevated_operations.h"

#include <chrono>
#include <memory>

#include "identity/package_identity.h"
#include "platform/command_line.h"
#include "platform/failure.h"
#include "platform/text.h"
#include "trust/certificate_identity.h"

namespace orvel {
namespace {

// Limits the wait for a child that has already started.
constexpr std::chrono::minutes kChildTimeout{10};
constexpr char kBlankArgument[] =
    "The value cannot be an empty string or composed entirely of whitespace.";

void RequireText(const std::string& value, const char* parameter_name) {
  if (IsBlank(value)) throw ArgumentFailure(parameter_name, kBlankArgument);
}

// Must run before the certificate is dereferenced; both public operations call it first.
void RequireArguments(const Certificate* certificate, const std::string& certificate_path) {
  if (certificate == nullptr) throw ArgumentFailure("certificate", "Value cannot be null.");
  RequireText(certificate_path, "certificatePath");
}

}  // namespace

bool EnsureMachineCertificateEnrolled(Platform& platform, const Certificate* certificate,
                                      const std::string& certificate_path) {
  RequireArguments(certificate, certificate_path);
  // Already enrolled means no elevated child, and false because this call added nothing.
  if (IsMachineCertificateEnrolled(platform, *certificate)) return false;
  const std::int32_t code =
      RunElevatedCertificateOperation(platform, std::string(kEnrollSwitch), certificate_path);
  // The store is looked at again only for the two codes that report the certificate there.
  if ((code == kExitSuccess || code == kExitCertificateAdded) &&
      IsMachineCertificateEnrolled(platform, *certificate)) {
    // Code 0 yields false: the certificate appeared between the first look and the child's own, so
    // this call did not add it.
    return code == kExitCertificateAdded;
  }
  throw InvalidOperationFailure(
      "Windows did not enroll the exact Orvel private-development signing certificate.");
}

void RemoveMachineCertificate(Platform& platform, const Certificate* certificate,
                              const std::string& certificate_path) {
  RequireArguments(certificate, certificate_path);
  if (!IsMachineCertificateEnrolled(platform, *certificate)) return;
  const std::int32_t code =
      RunElevatedCertificateOperation(platform, std::string(kRemoveSwitch), certificate_path);
  // Exit code 0 alone is not enough; the certificate must also be gone when the store is read
  // again.
  if (code != kExitSuccess || IsMachineCertificateEnrolled(platform, *certificate)) {
    throw InvalidOperationFailure(
        "Windows did not remove the exact Orvel private-development signing certificate.");
  }
}

std::int32_t RunElevatedCertificateOperation(Platform& platform, const std::string& operation,
                                             const std::string& certificate_path) {
  RequireText(operation, "operation");
  RequireText(certificate_path, "certificatePath");
  FileSystem& files = platform.files();
  const std::string own_path = files.OwnExecutablePath();
  if (own_path.empty())
    throw InvalidOperationFailure("Windows did not expose the Orvel installer path.");
  // Checked before any prompt, so that approval is never asked for a replaced executable.
  const std::string executable = files.FullPath(own_path);
  // A path that is itself a reparse point, such as a symbolic link, is refused because its target
  // could differ from the file checked.
  if (!files.FileExists(executable) || files.ReadAttributes(executable).is_reparse_point) {
    throw InvalidOperationFailure(
        "Windows could not verify the Orvel installer before administrator approval.");
  }
  // The child receives the full path, so a relative one is not left to its working directory.
  const std::string parameters =
      JoinWindowsArguments({operation, files.FullPath(certificate_path)});
  // Released on every way out, before a failure of the wait reaches the caller.
  const std::unique_ptr<Process> child = platform.elevation().StartElevated(executable, parameters);
  if (!child) throw InvalidOperationFailure("Windows could not open the certificate approval.");
  // The exit code is read only once the wait has reported the child's end.
  if (child->WaitForExit(kChildTimeout)) return child->ExitCode();
  TryTerminate(platform, *child);
  throw TimeoutFailure("Windows did not finish the certificate approval in time.");
}

// Swallows these two failure types, so that a child that ends between the check and the
// termination does not replace the caller's timeout failure with another one.
void TryTerminate(Platform& platform, Process& process) {
  try {
    if (!process.HasExited()) platform.processes().TerminateTree(process);
  } catch (const InvalidOperationFailure&) {
  } catch (const PlatformFailure&) {
  }
}

}  // namespace orvel
