/*
 * Keeps certificates as files in one folder that serves as a certificate store. Opening checks the
 * rights and the folder, then hands out a store object that caches nothing: reading and removing
 * list the folder afresh, so changes made by other processes show in the next call. System errors
 * are gathered as error codes and turned into CryptographicFailure in one place.
 */
#include "platform/posix/certificate_store.h"

#include <openssl/crypto.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "platform/failure.h"
#include "platform/posix/machine_root.h"
#include "platform/posix/x509_certificate.h"

namespace orvel::posix {
namespace {

namespace fs = std::filesystem;

constexpr char kAccessDenied[] = "Access is denied.";

[[noreturn]] void ThrowStoreFailure(const std::error_code& error) {
  if (error == std::errc::permission_denied || error == std::errc::operation_not_permitted) {
    throw CryptographicFailure(kAccessDenied);
  }
  if (error == std::errc::no_such_file_or_directory || error == std::errc::not_a_directory) {
    throw CryptographicFailure("The system cannot find the file specified.");
  }
  throw CryptographicFailure(error.message());
}

void Check(const std::error_code& error) {
  if (error) ThrowStoreFailure(error);
}

// The content of an entry; nothing when it went away since the folder was listed.
std::optional<std::vector<std::uint8_t>> ReadWhole(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file.is_open()) {
    // The file may have been deleted after the listing, which is no failure; errno is read
    // straight after the failed open.
    if (errno == ENOENT) return std::nullopt;
    ThrowStoreFailure(std::error_code(errno, std::generic_category()));
  }
  std::vector<std::uint8_t> content((std::istreambuf_iterator<char>(file)),
                                    std::istreambuf_iterator<char>());
  if (file.bad()) ThrowStoreFailure(std::make_error_code(std::errc::io_error));
  return content;
}

// The entry's file name: the thumbprint as 40 upper-case hexadecimal digits, then ".cer".
std::string EntryName(const Certificate& certificate) {
  const std::vector<std::uint8_t> thumbprint = certificate.Sha1Thumbprint();
  // Two digits for each byte and one place for the terminating NUL that OpenSSL writes: 20 bytes
  // need 41 characters, and pop_back then leaves 40.
  std::string hex(thumbprint.size() * 2 + 1, '\0');
  if (OPENSSL_buf2hexstr_ex(hex.data(), hex.size(), nullptr, thumbprint.data(), thumbprint.size(),
                            '\0') != 1) {
    throw CryptographicFailure("The certificate's thumbprint could not be written.");
  }
  hex.pop_back();
  return hex + ".cer";
}

class FolderStore final : public CertificateStore {
 public:
  FolderStore(fs::path folder, StoreAccess access) : folder_(std::move(folder)), access_(access) {}

  std::vector<std::unique_ptr<Certificate>> Snapshot() override {
    std::vector<std::unique_ptr<Certificate>> certificates;
    for (const fs::path& entry : Entries()) {
      // A file that holds no certificate is no entry.
      const auto content = ReadWhole(entry);
      if (!content) continue;
      if (auto certificate = X509Certificate::FromDer(*content)) {
        certificates.push_back(std::move(certificate));
      }
    }
    return certificates;
  }

  // The file name comes from the thumbprint, so adding a certificate again overwrites its own
  // entry and makes no duplicate.
  void Add(const Certificate& certificate) override {
    RequireWriteAccess();
    const std::vector<std::uint8_t> encoding = certificate.Encoding();
    const fs::path path = folder_ / EntryName(certificate);
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(encoding.data()),
               static_cast<std::streamsize>(encoding.size()));
    // Closing flushes the buffered bytes, so the test after it also catches a late write error. An
    // earlier failure to open or write leaves the stream failed too, so one test covers all three.
    file.close();
    if (!file) ThrowStoreFailure(std::make_error_code(std::errc::io_error));
  }

  // Deletes every entry that holds exactly this certificate's encoding.
  void Remove(const Certificate& certificate) override {
    RequireWriteAccess();
    const std::vector<std::uint8_t> encoding = certificate.Encoding();
    for (const fs::path& entry : Entries()) {
      std::error_code error;
      // An entry that has vanished reads as nothing and cannot equal the encoding. remove also
      // returns false without an error when the file is already gone, and Check lets that pass.
      if (ReadWhole(entry) == encoding && !fs::remove(entry, error)) Check(error);
    }
  }

 private:
  void RequireWriteAccess() const {
    if (access_ != StoreAccess::kReadWrite) throw CryptographicFailure(kAccessDenied);
  }

  // The regular files of the folder as it is now; links and other entries are no entries.
  std::vector<fs::path> Entries() const {
    // The paths are collected before they are used, so Remove does not delete from a folder that
    // is still being listed.
    std::vector<fs::path> entries;
    std::error_code error;
    for (fs::directory_iterator it(folder_, error), end; !error && it != end; it.increment(error)) {
      const fs::file_status status = it->symlink_status(error);
      if (!error && status.type() == fs::file_type::regular) entries.push_back(it->path());
    }
    Check(error);
    return entries;
  }

  fs::path folder_;
  StoreAccess access_;
};

}  // namespace

std::unique_ptr<CertificateStore> OpenTrustedPeopleStore(StoreAccess access) {
  const fs::path folder =
      fs::path(MachineRoot()) / "Certificates" / "LocalMachine" / "TrustedPeople";
  std::error_code error;
  if (access == StoreAccess::kReadWrite) {
    // Tested before the folder is touched, so a refused caller leaves the disk unchanged.
    if (geteuid() != 0) throw CryptographicFailure(kAccessDenied);
    // The process's umask can narrow the mode of a new folder, so the mode is set explicitly
    // afterwards, also when the folder already existed.
    fs::create_directories(folder, error);
    Check(error);
    // Readable by everyone, so that the unelevated installer can look.
    fs::permissions(folder,
                    fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                        fs::perms::others_read | fs::perms::others_exec,
                    error);
    Check(error);
  }
  if (!fs::is_directory(folder, error)) {
    // When the path names something other than a folder, error can be clear; the missing-folder
    // failure is then used.
    ThrowStoreFailure(error ? error : std::make_error_code(std::errc::no_such_file_or_directory));
  }
  return std::make_unique<FolderStore>(folder, access);
}

}  // namespace orvel::posix
