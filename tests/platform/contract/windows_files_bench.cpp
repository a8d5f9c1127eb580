// The Windows backend's help for the files cases: a scratch folder under the user's temporary
// folder, links made the way the system under the tests allows, and a file held open without
// sharing its deletion.
#include <gtest/gtest.h>

#include "contract/files_bench.h"
#include "platform/windows/owned.h"
#include "platform/windows/wide_text.h"
#include "platform/windows/win32.h"
#include "windows_test_support.h"

namespace orvel::contract {
namespace {

// Gives the files cases a scratch folder, links, a change of the current folder and a file that
// resists deletion. The last rests on an open handle: the file is held for as long as the Hold
// that owns the handle lives. The bench returns to the earlier current folder in its destructor
// body, which runs before the scratch folder member is destroyed; Windows does not remove a folder
// that is a process's current one.
class HeldFile final : public FilesBench::Hold {
 public:
  explicit HeldFile(windows::UniqueHandle handle) : handle_(std::move(handle)) {}

 private:
  windows::UniqueHandle handle_;
};

std::wstring CurrentFolder() {
  std::wstring folder(MAX_PATH + 1, L'\0');
  // The call returns the length without the closing zero, and the text is cut to it.
  folder.resize(GetCurrentDirectoryW(static_cast<DWORD>(folder.size()), folder.data()));
  return folder;
}

class WindowsFilesBench final : public FilesBench {
 public:
  ~WindowsFilesBench() override {
    if (!previous_folder_.empty()) SetCurrentDirectoryW(previous_folder_.c_str());
  }

  const std::string& scratch() const override { return scratch_.path(); }
  // The drive's root: "C:\Users\x" gives "C:\".
  std::string root() const override { return scratch_.path().substr(0, 3); }

  void ChangeCurrentFolder(const std::string& folder) override {
    // Only the first change is remembered, so several in one case still lead back to the start.
    if (previous_folder_.empty()) previous_folder_ = CurrentFolder();
    ASSERT_TRUE(SetCurrentDirectoryW(windows::ToWide(folder).c_str())) << folder;
  }

  void MakeLink(const std::string& relative_target, const std::string& link) override {
    test_support::MakeSymbolicLink(relative_target, link);
  }

  std::unique_ptr<Hold> HoldAgainstDeletion(const std::string& file) override {
    // Sharing reads alone lets others read the file, while opening it to write or delete fails.
    windows::UniqueHandle handle =
        windows::OwnHandle(CreateFileW(windows::ToWide(file).c_str(), GENERIC_READ, FILE_SHARE_READ,
                                       nullptr, OPEN_EXISTING, 0, nullptr));
    if (!handle) return nullptr;
    return std::make_unique<HeldFile>(std::move(handle));
  }

 private:
  test_support::ScratchFolder scratch_;
  std::wstring previous_folder_;
};

}  // namespace

std::unique_ptr<FilesBench> MakeSystemFilesBench(Platform&) {
  return std::make_unique<WindowsFilesBench>();
}

}  // namespace orvel::contract
