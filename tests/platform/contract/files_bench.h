// What the files cases need beyond the seam, made the way each implementation allows: a scratch
// folder, a current folder, links, and an entry that cannot be deleted.
#pragma once

#include <memory>
#include <string>

#include "platform/platform.h"

namespace orvel::contract {

class FilesBench {
 public:
  virtual ~FilesBench() = default;

  // A new, empty folder in full form; deleted with the bench.
  virtual const std::string& scratch() const = 0;
  // The root of the scratch folder's volume, separator included ("/" or "C:\").
  virtual std::string root() const = 0;
  // Makes `folder` the current folder until the bench is released.
  virtual void ChangeCurrentFolder(const std::string& folder) = 0;
  // A symbolic link at `link` to the folder or file `relative_target`, a path relative to the
  // link's folder written with the implementation's separator.
  virtual void MakeLink(const std::string& relative_target, const std::string& link) = 0;

  // An entry that a deletion cannot remove while this lives.
  class Hold {
   public:
    virtual ~Hold() = default;
  };
  // Holds the existing file so that it cannot be deleted; null where this machine cannot.
  virtual std::unique_ptr<Hold> HoldAgainstDeletion(const std::string& file) = 0;
};

// The benches of the system backend of this build and of the fake file system.
std::unique_ptr<FilesBench> MakeSystemFilesBench(Platform& platform);
std::unique_ptr<FilesBench> MakeFakeFilesBench(Platform& platform);

}  // namespace orvel::contract
