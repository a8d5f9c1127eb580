/*
 * Creates a uniquely named folder for one run and removes it afterwards. The caller keeps the
 * returned path and passes it back for deletion.
 */
#include "flow/work_folder.h"

#include "platform/failure.h"

namespace orvel {
namespace {

std::string HexDigits(const std::array<std::uint8_t, 16>& bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text;
  for (const auto byte : bytes) {
    // The high four bits come first, so 0xA7 gives "a7" and 16 bytes give 32 digits with leading
    // zeros kept.
    text.push_back(kDigits[byte >> 4]);
    text.push_back(kDigits[byte & 0x0F]);
  }
  return text;
}

}  // namespace

std::string CreateTemporaryDirectory(Platform& platform) {
  FileSystem& files = platform.files();
  const std::string temporary_folder = files.TemporaryFolder();
  const std::string name = "Orvel-Install-" + HexDigits(platform.random().NewUuid());
  const std::string path = files.JoinPath(temporary_folder, name);
  files.CreateDirectories(path);
  // Checked after creation, when there is a folder whose attributes can be read, and before the
  // path is handed out for writing.
  if (files.ReadAttributes(path).is_reparse_point) {
    throw InvalidOperationFailure("The temporary installation folder is not safe.");
  }
  return path;
}

// Failures of other types still reach the caller.
void TryDeleteTemporaryDirectory(Platform& platform, const std::string& path) {
  try {
    FileSystem& files = platform.files();
    files.DeleteRecursively(files.FullPath(path));
  } catch (const InputOutputFailure&) {
  } catch (const AccessDeniedFailure&) {
  }
}

}  // namespace orvel
