// The machine's Trusted People store as a certificates case finds it, and the backend-only steps
// a case needs: on the stand-in a machine root of the case's own, and links planted where the
// store keeps its folder and entries; on Windows the machine's one store, which lives in the
// registry and so holds no links (the link cases are not held there).
#pragma once

#include <memory>
#include <string>

#include "support/certificate_text.h"

namespace orvel::contract {

enum class EntryLink { kSymbolicToFile, kSymbolicToMissingFile, kHardToFile };

class StoreScene {
 public:
  virtual ~StoreScene() = default;
  // Why this run cannot write the machine's store, or nullptr when it can.
  virtual const char* WhyNotWritable() const = 0;
  // A link of that kind at the store's entry name for `entry_name` (40 hex digits + ".cer"), to
  // a file outside the store that holds `outside_content`.
  virtual void LinkEntryName(const std::string& entry_name, EntryLink link,
                             const test_support::Bytes& outside_content) = 0;
  // The store's folder a link to a folder outside that only its owner may enter.
  virtual void LinkStoreFolder() = 0;
  // Whether everything outside the store that a link leads to has its bytes and mode still.
  virtual bool OutsideIsUntouched() const = 0;
};

// The scene of this build's system backend.
std::unique_ptr<StoreScene> NewStoreScene();

}  // namespace orvel::contract
