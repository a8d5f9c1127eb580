// The Windows machine's one Trusted People store. It lives in the registry, so there is no
// folder or entry file for a link to stand for: the link cases are not held here.
#include <gtest/gtest.h>

#include "contract/certificate_store_scene.h"

namespace orvel::contract {
namespace {

class WindowsStoreScene final : public StoreScene {
 public:
  const char* WhyNotWritable() const override { return nullptr; }
  void LinkEntryName(const std::string&, EntryLink, const test_support::Bytes&) override {
    ADD_FAILURE() << "the Windows store has no entry files";
  }
  void LinkStoreFolder() override { ADD_FAILURE() << "the Windows store has no folder"; }
  bool OutsideIsUntouched() const override { return true; }
};

}  // namespace

std::unique_ptr<StoreScene> NewStoreScene() { return std::make_unique<WindowsStoreScene>(); }

}  // namespace orvel::contract
