#include "platform/posix/certificate_store.h"

#include <dirent.h>
#include <fcntl.h>
#include <openssl/crypto.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "platform/failure.h"
#include "platform/posix/file_descriptor.h"
#include "platform/posix/machine_root.h"
#include "platform/posix/x509_certificate.h"

namespace orvel::posix {
namespace {

constexpr char kAccessDenied[] = "Access is denied.";
// The folders of the store below the machine root, outermost first.
constexpr const char* kStoreFolders[] = {"Certificates", "LocalMachine", "TrustedPeople"};
// Readable by everyone, so that the unelevated installer can look.
constexpr mode_t kFolderMode = 0755;
constexpr mode_t kEntryMode = 0644;

[[noreturn]] void ThrowStoreFailure(int error) {
  switch (error) {
    case EACCES:
    case EPERM:
      throw CryptographicFailure(kAccessDenied);
    case ENOENT:
    case ENOTDIR:
      throw CryptographicFailure("The system cannot find the file specified.");
    default:
      throw CryptographicFailure(std::strerror(error));
  }
}

void Check(bool ok) {
  if (!ok) ThrowStoreFailure(errno);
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

void WriteAll(int fd, const std::vector<std::uint8_t>& bytes) {
  for (std::size_t written = 0; written < bytes.size();) {
    const ssize_t count = write(fd, bytes.data() + written, bytes.size() - written);
    if (count < 0 && errno == EINTR) continue;
    Check(count >= 0);
    written += static_cast<std::size_t>(count);
  }
}

std::vector<std::uint8_t> ReadAll(int fd) {
  std::vector<std::uint8_t> content;
  std::uint8_t buffer[4096];
  for (;;) {
    const ssize_t count = read(fd, buffer, sizeof buffer);
    if (count < 0 && errno == EINTR) continue;
    Check(count >= 0);
    if (count == 0) return content;
    content.insert(content.end(), buffer, buffer + count);
  }
}

// The store works relative to its folder's descriptor and never follows a link: a link in the
// folder is no entry, and the name of an entry is replaced, never written through.
class FolderStore final : public CertificateStore {
 public:
  FolderStore(Descriptor folder, StoreAccess access)
      : folder_(std::move(folder)), access_(access) {}

  std::vector<std::unique_ptr<Certificate>> Snapshot() override {
    std::vector<std::unique_ptr<Certificate>> certificates;
    for (const std::string& name : EntryNames()) {
      // A file that holds no certificate is no entry.
      const auto content = ReadEntry(name);
      if (!content) continue;
      if (auto certificate = X509Certificate::FromDer(*content)) {
        certificates.push_back(std::move(certificate));
      }
    }
    return certificates;
  }

  // Writes the entry under a name of its own and then renames it over the entry's name, so that
  // whatever held that name (an older entry, a link of either kind) is replaced, never opened.
  void Add(const Certificate& certificate) override {
    RequireWriteAccess();
    const std::vector<std::uint8_t> encoding = certificate.Encoding();
    const std::string name = EntryName(certificate);
    const std::string partial = "." + name + ".partial";
    // Left by an add that was cut short; a link there goes as a link.
    Check(unlinkat(folder_.get(), partial.c_str(), 0) == 0 || errno == ENOENT);
    {
      const Descriptor file(openat(folder_.get(), partial.c_str(),
                                   O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                                   kEntryMode));
      Check(file.valid());
      try {
        WriteAll(file.get(), encoding);
        Check(fsync(file.get()) == 0);
      } catch (...) {
        unlinkat(folder_.get(), partial.c_str(), 0);
        throw;
      }
    }
    if (renameat(folder_.get(), partial.c_str(), folder_.get(), name.c_str()) != 0) {
      const int error = errno;
      unlinkat(folder_.get(), partial.c_str(), 0);
      ThrowStoreFailure(error);
    }
  }

  // Deletes every entry that holds exactly this certificate's encoding.
  void Remove(const Certificate& certificate) override {
    RequireWriteAccess();
    const std::vector<std::uint8_t> encoding = certificate.Encoding();
    for (const std::string& name : EntryNames()) {
      if (ReadEntry(name) == encoding) {
        Check(unlinkat(folder_.get(), name.c_str(), 0) == 0 || errno == ENOENT);
      }
    }
  }

 private:
  void RequireWriteAccess() const {
    if (access_ != StoreAccess::kReadWrite) throw CryptographicFailure(kAccessDenied);
  }

  // The names of the regular files of the folder as it is now; links and other kinds of entry
  // are no entries.
  std::vector<std::string> EntryNames() const {
    // The listing reads through a descriptor of its own, which the stream closes.
    const int listing = openat(folder_.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    Check(listing >= 0);
    const std::unique_ptr<DIR, int (*)(DIR*)> folder(fdopendir(listing), closedir);
    if (!folder) {
      const int error = errno;
      close(listing);
      ThrowStoreFailure(error);
    }
    std::vector<std::string> names;
    for (;;) {
      errno = 0;
      const dirent* entry = readdir(folder.get());
      if (entry == nullptr) break;
      struct stat info {};
      if (fstatat(folder_.get(), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0 &&
          S_ISREG(info.st_mode)) {
        names.emplace_back(entry->d_name);
      }
    }
    Check(errno == 0);
    return names;
  }

  // The content of a regular file of the folder; nothing when it went away since the folder was
  // listed or is no longer a regular file.
  std::optional<std::vector<std::uint8_t>> ReadEntry(const std::string& name) const {
    const Descriptor file(
        openat(folder_.get(), name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!file.valid()) {
      if (errno == ENOENT || errno == ELOOP) return std::nullopt;
      ThrowStoreFailure(errno);
    }
    struct stat info {};
    Check(fstat(file.get(), &info) == 0);
    if (!S_ISREG(info.st_mode)) return std::nullopt;
    return ReadAll(file.get());
  }

  Descriptor folder_;
  StoreAccess access_;
};

// A folder inside another one, never through a link (which O_NOFOLLOW with O_DIRECTORY reports
// as no folder at all).
Descriptor OpenInnerFolder(const Descriptor& parent, const char* name) {
  Descriptor folder(openat(parent.get(), name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (folder.valid()) return folder;
  const int error = errno;
  struct stat info {};
  if (fstatat(parent.get(), name, &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(info.st_mode)) {
    throw CryptographicFailure("A folder of the certificate store is a symbolic link.");
  }
  ThrowStoreFailure(error);
}

// The store's folder, reached from the machine root one folder at a time without following a
// link; for writing, the folders are made where missing and the store's own made readable by
// everyone.
Descriptor OpenStoreFolder(StoreAccess access) {
  const std::string root = MachineRoot();
  const bool writing = access == StoreAccess::kReadWrite;
  if (writing) {
    std::error_code error;
    std::filesystem::create_directories(root, error);
    if (error) ThrowStoreFailure(error.value());
  }
  Descriptor folder(open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  Check(folder.valid());
  for (const char* name : kStoreFolders) {
    if (writing) Check(mkdirat(folder.get(), name, kFolderMode) == 0 || errno == EEXIST);
    folder = OpenInnerFolder(folder, name);
  }
  if (writing) Check(fchmod(folder.get(), kFolderMode) == 0);
  return folder;
}

}  // namespace

std::unique_ptr<CertificateStore> OpenTrustedPeopleStore(StoreAccess access) {
  if (access == StoreAccess::kReadWrite && geteuid() != 0) {
    throw CryptographicFailure(kAccessDenied);
  }
  return std::make_unique<FolderStore>(OpenStoreFolder(access), access);
}

}  // namespace orvel::posix
