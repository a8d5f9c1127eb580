// The stand-in's help for the files cases: real folders under the temporary folder, symbolic
// links, and the immutable flag for a file that cannot be deleted.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <filesystem>

#include "contract/files_bench.h"
#include "platform/posix/file_descriptor.h"

namespace orvel::contract {
namespace {

// Sets or clears the flag that keeps everyone, root included, from deleting the file; false
// where the file system or the caller's rights do not allow it.
bool SetImmutable(const std::string& path, bool immutable) {
  const posix::Descriptor fd(open(path.c_str(), O_RDONLY | O_CLOEXEC));
  int flags = 0;
  if (fd.get() < 0 || ioctl(fd.get(), FS_IOC_GETFLAGS, &flags) != 0) return false;
  flags = immutable ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
  return ioctl(fd.get(), FS_IOC_SETFLAGS, &flags) == 0;
}

class ImmutableFile final : public FilesBench::Hold {
 public:
  explicit ImmutableFile(std::string path) : path_(std::move(path)) {}
  ~ImmutableFile() override { SetImmutable(path_, false); }

 private:
  std::string path_;
};

class StandInFilesBench final : public FilesBench {
 public:
  explicit StandInFilesBench(FileSystem& files) {
    std::string pattern = files.JoinPath(files.TemporaryFolder(), "orvel-files-XXXXXX");
    if (mkdtemp(pattern.data()) == nullptr) ADD_FAILURE() << "no scratch folder: " << pattern;
    scratch_ = pattern;
  }
  ~StandInFilesBench() override {
    if (!previous_folder_.empty()) std::filesystem::current_path(previous_folder_);
    std::error_code ignored;
    std::filesystem::remove_all(scratch_, ignored);
  }

  const std::string& scratch() const override { return scratch_; }
  std::string root() const override { return "/"; }

  void ChangeCurrentFolder(const std::string& folder) override {
    if (previous_folder_.empty()) previous_folder_ = std::filesystem::current_path();
    std::filesystem::current_path(folder);
  }

  void MakeLink(const std::string& relative_target, const std::string& link) override {
    ASSERT_EQ(symlink(relative_target.c_str(), link.c_str()), 0) << link;
  }

  std::unique_ptr<Hold> HoldAgainstDeletion(const std::string& file) override {
    if (!SetImmutable(file, true)) return nullptr;
    return std::make_unique<ImmutableFile>(file);
  }

 private:
  std::string scratch_;
  std::string previous_folder_;
};

}  // namespace

std::unique_ptr<FilesBench> MakeSystemFilesBench(Platform& platform) {
  return std::make_unique<StandInFilesBench>(platform.files());
}

}  // namespace orvel::contract
