// The stand-in's store under a machine root of the case's own; writing it needs root.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>

#include "contract/certificate_store_scene.h"
#include "support/standin_machine.h"

namespace orvel::contract {
namespace {

namespace fs = std::filesystem;

struct FileState {
  fs::perms mode;
  std::optional<test_support::Bytes> content;
  friend bool operator==(const FileState&, const FileState&) = default;
};

class StandInStoreScene final : public StoreScene {
 public:
  const char* WhyNotWritable() const override {
    return geteuid() == 0 ? nullptr : "the stand-in's store is written by an administrator (root)";
  }

  void LinkEntryName(const std::string& entry_name, EntryLink link,
                     const test_support::Bytes& outside_content) override {
    fs::create_directories(Store());
    const fs::path target = Outside() / "kept.bin";
    // The stream is a temporary, so the file is written and closed by the end of this statement,
    // before it is linked or compared.
    std::ofstream(target, std::ios::binary)
        .write(reinterpret_cast<const char*>(outside_content.data()),
               static_cast<std::streamsize>(outside_content.size()));
    fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write);
    const fs::path entry = Store() / entry_name;
    switch (link) {
      case EntryLink::kSymbolicToFile:
        fs::create_symlink(target, entry);
        break;
      case EntryLink::kSymbolicToMissingFile:
        // The link is left dangling, and a write that followed it would create kept.bin, which
        // then shows as a new path.
        fs::remove(target);
        fs::create_symlink(target, entry);
        break;
      case EntryLink::kHardToFile:
        fs::create_hard_link(target, entry);
        break;
    }
    before_ = OutsideNow();
  }

  void LinkStoreFolder() override {
    const fs::path folder = Outside() / "folder";
    fs::create_directories(folder);
    fs::permissions(folder, fs::perms::owner_all);
    // Only the parent is created, because the store's own name must be free for the link.
    fs::create_directories(Store().parent_path());
    fs::create_directory_symlink(folder, Store());
    before_ = OutsideNow();
  }

  bool OutsideIsUntouched() const override { return OutsideNow() == before_; }

 private:
  fs::path Store() const {
    return fs::path(machine_.root()) / "Certificates/LocalMachine/TrustedPeople";
  }
  fs::path Outside() const {
    const fs::path outside = fs::path(machine_.root()) / "outside";
    fs::create_directories(outside);
    return outside;
  }

  std::map<fs::path, FileState> OutsideNow() const {
    std::map<fs::path, FileState> state;
    const fs::path outside = Outside();
    state[outside] = {fs::status(outside).permissions(), std::nullopt};
    for (const auto& entry : fs::recursive_directory_iterator(outside)) {
      std::optional<test_support::Bytes> content;
      if (entry.is_regular_file()) {
        std::ifstream file(entry.path(), std::ios::binary);
        content.emplace(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
      }
      // Takes the permissions of the entry itself, without following a link.
      state[entry.path()] = {entry.symlink_status().permissions(), content};
    }
    return state;
  }

  test_support::StandInMachine machine_;
  std::map<fs::path, FileState> before_;
};

}  // namespace

std::unique_ptr<StoreScene> NewStoreScene() { return std::make_unique<StandInStoreScene>(); }

}  // namespace orvel::contract
