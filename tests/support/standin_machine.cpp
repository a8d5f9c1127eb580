#include "support/standin_machine.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <vector>

namespace orvel::test_support {
namespace {

constexpr std::string_view kPowerShell = "Windows/System32/WindowsPowerShell/v1.0/powershell.exe";

std::string ReadAll(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

}  // namespace

StandInMachine::StandInMachine() {
  const char* temporary = std::getenv("TMPDIR");
  std::string pattern = (temporary != nullptr && *temporary != '\0' ? temporary : "/tmp");
  pattern += "/orvel-machine-XXXXXX";
  // mkdtemp replaces the X characters in place, so it needs a writable buffer that ends in a null
  // character.
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  if (mkdtemp(name.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  root_ = name.data();
  // The value is copied here because the setenv below may invalidate the pointer from getenv.
  if (const char* previous = std::getenv("ORVEL_STANDIN_ROOT")) {
    had_previous_root_ = true;
    previous_root_ = previous;
  }
  setenv("ORVEL_STANDIN_ROOT", root_.c_str(), 1);
}

StandInMachine::~StandInMachine() {
  if (had_previous_root_) {
    setenv("ORVEL_STANDIN_ROOT", previous_root_.c_str(), 1);
  } else {
    unsetenv("ORVEL_STANDIN_ROOT");
  }
  // With an error code remove_all reports failure without a filesystem_error, which must not leave
  // a destructor.
  std::error_code ignored;
  std::filesystem::remove_all(root_, ignored);
}

std::string StandInMachine::Path(std::string_view relative) const {
  return root_ + "/" + std::string(relative);
}

void StandInMachine::WriteExecutable(std::string_view relative, std::string_view content) const {
  const std::filesystem::path path = Path(relative);
  std::filesystem::create_directories(path.parent_path());
  // The unnamed stream is closed at the end of this statement, so the content is on its way to the
  // file before anyone can run it.
  std::ofstream(path, std::ios::binary) << content;
  std::filesystem::permissions(path, std::filesystem::perms::owner_all);
}

void StandInMachine::InstallPowerShell(std::string_view fixture) const {
  InstallPowerShellFrom(std::string(ORVEL_TEST_FIXTURES) + "/powershell/" + std::string(fixture));
}

void StandInMachine::InstallPowerShellFrom(const std::string& path) const {
  WriteExecutable(kPowerShell, ReadAll(path));
}

std::string StandInMachine::Read(std::string_view relative) const {
  return ReadAll(Path(relative));
}

}  // namespace orvel::test_support
