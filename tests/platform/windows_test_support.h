// Helpers of the Windows backend tests: a scratch folder, links made the way the system under
// the tests allows, and the path of the test child program.
#pragma once

#include <string>

namespace orvel::test_support {

// A new folder under the user's temporary folder, deleted with everything in it at the end.
class ScratchFolder {
 public:
  ScratchFolder();
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
  ~ScratchFolder();
  const std::string& path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + "\\" + name; }

 private:
  std::string path_;
};

// A symbolic link at `link` to the folder or file `relative_target`, a path relative to the
// link's folder. Wine cannot make reparse points
// itself, but shows the host's symbolic links as reparse points, so there the link is made on
// the host side.
void MakeSymbolicLink(const std::string& relative_target, const std::string& link);

// Wine shows the host's links to folders as reparse points, but follows every link when it
// deletes one, so a link can't be removed as a link there.
bool RunningUnderWine();

// The child program beside the test program.
std::string TestChildPath();

void WriteTextFile(const std::string& path, const std::string& content);
bool Exists(const std::string& path);

}  // namespace orvel::test_support
