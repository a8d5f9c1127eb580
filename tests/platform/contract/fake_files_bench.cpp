// The fake file system's help for the files cases: a scratch folder in memory and its own
// current folder. It has no links and nothing that a deletion cannot remove.
#include <gtest/gtest.h>

#include "contract/files_bench.h"
#include "support/fake_platform.h"

namespace orvel::contract {
namespace {

class FakeFilesBench final : public FilesBench {
 public:
  explicit FakeFilesBench(test_support::FakeFileSystem& files) : files_(files) {
    files_.CreateDirectories(scratch_);
  }

  const std::string& scratch() const override { return scratch_; }
  std::string root() const override { return "/"; }
  void ChangeCurrentFolder(const std::string& folder) override { files_.current_folder = folder; }
  void MakeLink(const std::string&, const std::string& link) override {
    FAIL() << "the fake file system has no links: " << link;
  }
  std::unique_ptr<Hold> HoldAgainstDeletion(const std::string&) override { return nullptr; }

 private:
  test_support::FakeFileSystem& files_;
  std::string scratch_ = files_.JoinPath(files_.TemporaryFolder(), "orvel-files");
};

}  // namespace

std::unique_ptr<FilesBench> MakeFakeFilesBench(Platform& platform) {
  return std::make_unique<FakeFilesBench>(
      dynamic_cast<test_support::FakePlatform&>(platform).fake_files);
}

}  // namespace orvel::contract
