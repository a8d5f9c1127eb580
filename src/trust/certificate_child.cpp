/*
 * Adds the installer's signing certificate to the machine's trusted people store, or removes it,
 * and reports the outcome as an exit code. Both entry points go through RunCertificateChild, which
 * checks for administrator rights, reads the file within bounds, validates its bytes and only then
 * opens the store for writing. Each change is confirmed by a new snapshot of the store. The listed
 * failures end as a plain failure code, without a message.
 */
#include "trust/certificate_child.h"

#include <memory>

#include "identity/package_identity.h"
#include "platform/failure.h"
#include "platform/text.h"
#include "trust/certificate_identity.h"
#include "trust/child_mode.h"
#include "trust/constant_time.h"
#include "trust/pinned_identity.h"

namespace orvel {
namespace {

constexpr std::uint64_t kMaximumFileSize = 16384;

// 0 when the exact certificate was there already, 10 once the add is confirmed.
int Enroll(CertificateStore& store, const Certificate& certificate) {
  // Makes enrolling repeatable: a second run changes nothing, and its different code tells the
  // caller that this run added nothing.
  if (ContainsExactCertificate(store.Snapshot(), certificate)) return kExitSuccess;
  store.Add(certificate);
  if (!ContainsExactCertificate(store.Snapshot(), certificate)) {
    throw CryptographicFailure("Windows did not preserve the exact Orvel signing certificate.");
  }
  return kExitCertificateAdded;
}

// Removes every entry of the exact certificate; entries with the same thumbprint and another
// encoding stay.
int Remove(CertificateStore& store, const Certificate& certificate) {
  // A certificate that isn't in the store is no error: the loop then removes nothing and the check
  // below still succeeds.
  for (const auto& candidate : store.Snapshot()) {
    if (IsExactCertificate(*candidate, certificate, kExpectedCertificateThumbprint)) {
      store.Remove(*candidate);
    }
  }
  if (ContainsExactCertificate(store.Snapshot(), certificate)) {
    throw CryptographicFailure("Windows did not remove the exact Orvel signing certificate.");
  }
  return kExitSuccess;
}

}  // namespace

int RunCertificateChild(Platform& platform, ChildMode mode, const std::string& path,
                        std::vector<std::uint8_t>& bytes) {
  // Starts as failure, so a caught exception needs no code of its own in the empty handlers below.
  int result = kExitFailure;
  {
    // Released in reverse order: the store, then the certificate; the bytes are wiped last.
    std::unique_ptr<Certificate> certificate;
    std::unique_ptr<CertificateStore> store;
    try {
      RequireAdministrator(platform);
      bytes = ReadBoundedCertificateFile(platform, path);
      certificate = ValidateCertificate(platform, bytes);
      store = platform.certificates().OpenMachineTrustedPeople(StoreAccess::kReadWrite);
      result =
          mode == ChildMode::kEnroll ? Enroll(*store, *certificate) : Remove(*store, *certificate);
    } catch (const ArgumentFailure&) {
    } catch (const CryptographicFailure&) {
    } catch (const InputOutputFailure&) {
    } catch (const InvalidOperationFailure&) {
    } catch (const NotSupportedFailure&) {
    } catch (const AccessDeniedFailure&) {
    } catch (const SecurityFailure&) {
    }
  }
  // Comes after the inner block so that the certificate made from these bytes is gone before they
  // are wiped. The vector belongs to the caller, who finds it wiped on return.
  WipeBytes(bytes);
  return result;
}

int RunCertificateEnrollmentChild(Platform& platform, const std::string& path) {
  std::vector<std::uint8_t> bytes;
  return RunCertificateChild(platform, ChildMode::kEnroll, path, bytes);
}

int RunCertificateRemovalChild(Platform& platform, const std::string& path) {
  std::vector<std::uint8_t> bytes;
  return RunCertificateChild(platform, ChildMode::kRemove, path, bytes);
}

// The failure kind is one that RunCertificateChild catches, so missing rights become kExitFailure
// before the file is touched.
void RequireAdministrator(Platform& platform) {
  if (!platform.elevation().IsAdministrator()) {
    throw InvalidOperationFailure("Windows administrator approval is required.");
  }
}

// Tests the path before opening anything: it must be fully qualified, end in ".cer" in either
// case, and not be a reparse point itself.
std::vector<std::uint8_t> ReadBoundedCertificateFile(Platform& platform, const std::string& path) {
  if (IsBlank(path)) {
    throw ArgumentFailure(
        "path", "The value cannot be an empty string or composed entirely of whitespace.");
  }
  FileSystem& files = platform.files();
  const std::string full = files.FullPath(path);
  // Only the file itself is examined for a reparse point, not the folders above it.
  if (!files.IsFullyQualified(full) || !EqualsIgnoringAsciiCase(files.Extension(full), ".cer") ||
      files.ReadAttributes(full).is_reparse_point) {
    throw InvalidOperationFailure(
        "The certificate enrollment file is not an ordinary local certificate file.");
  }
  const std::unique_ptr<ReadableFile> file = files.OpenForReading(full);
  const std::uint64_t size = file->Length();
  // The size is checked before the buffer is allocated, so a huge file costs no memory. Sizes from
  // 1 to 16384 bytes pass, both ends included.
  if (size < 1 || size > kMaximumFileSize) {
    throw InvalidOperationFailure("The certificate enrollment file has an invalid size.");
  }
  std::vector<std::uint8_t> buffer(static_cast<std::size_t>(size));
  // A read may return less than was asked: of 1000 bytes the first may bring 600, and the next is
  // then offered the remaining 400. Zero before the buffer is full means the file ended short of
  // its reported length, and without that test the loop would not end.
  for (std::size_t filled = 0; filled < buffer.size();) {
    const std::size_t got = file->Read(std::span(buffer).subspan(filled));
    if (got == 0) throw EndOfStreamFailure("Unable to read beyond the end of the stream.");
    filled += got;
  }
  return buffer;
}

}  // namespace orvel
