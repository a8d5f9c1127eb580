// A temporary machine root for tests of the stand-in backend: ORVEL_STANDIN_ROOT points at it
// while the object lives, and the folder is deleted with it.
#pragma once

#include <string>
#include <string_view>

namespace orvel::test_support {

class StandInMachine {
 public:
  StandInMachine();
  StandInMachine(const StandInMachine&) = delete;
  StandInMachine& operator=(const StandInMachine&) = delete;
  ~StandInMachine();

  const std::string& root() const { return root_; }
  // The path of an entry below the root.
  std::string Path(std::string_view relative) const;
  // Writes an executable file below the root, making the folders above it.
  void WriteExecutable(std::string_view relative, std::string_view content) const;
  // Copies a script of tests/fixtures/powershell to the machine's powershell.exe.
  void InstallPowerShell(std::string_view fixture) const;
  // Copies any file to the machine's powershell.exe.
  void InstallPowerShellFrom(const std::string& path) const;
  // The whole content of a file below the root; empty when there is none.
  std::string Read(std::string_view relative) const;

 private:
  std::string root_;
  std::string previous_root_;
  bool had_previous_root_ = false;
};

}  // namespace orvel::test_support
