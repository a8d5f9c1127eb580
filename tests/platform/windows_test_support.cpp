/*
 * Gives the Windows tests real folders, files and links to work on, mixing direct Win32 calls with
 * the platform's own file system. Writing text, finding the child program and deleting the scratch
 * folder each go through a newly created platform, while creating folders and checking existence
 * call Windows directly. Links take one of two routes, chosen at run time by whether kernel32
 * exports Wine's path function.
 */
#include "windows_test_support.h"

#include <gtest/gtest.h>

#include "platform/platform.h"
#include "platform/windows/wide_text.h"
#include "platform/windows/win32.h"

namespace orvel::test_support {
namespace {

using UnixFileNameFunction = char*(CDECL*)(LPCWSTR);

// Wine allocates the returned name on the process heap, so it is copied and then released with
// HeapFree. A null result is reported as a test failure and becomes an empty string.
std::string UnixName(UnixFileNameFunction unix_name, const std::string& path) {
  char* name = unix_name(windows::ToWide(path).c_str());
  EXPECT_NE(name, nullptr) << path;
  const std::string text = name == nullptr ? "" : name;
  HeapFree(GetProcessHeap(), 0, name);
  return text;
}

}  // namespace

ScratchFolder::ScratchFolder() {
  wchar_t temporary[MAX_PATH + 1];
  GetTempPathW(MAX_PATH + 1, temporary);
  GUID guid{};
  CoCreateGuid(&guid);
  // GetTempPathW ends its result with a backslash, so the folder name follows directly. The random
  // number and the tick count keep parallel runs apart.
  path_ = windows::ToUtf8(temporary) + "orvel-test-" + std::to_string(guid.Data1) + "-" +
          std::to_string(GetTickCount64());
  // A constructor cannot use the ASSERT macros, which return from the function, so a failure is
  // only recorded here.
  EXPECT_TRUE(CreateDirectoryW(windows::ToWide(path_).c_str(), nullptr));
}

ScratchFolder::~ScratchFolder() {
  // An exception leaving a destructor would end the whole test program; a folder that cannot be
  // deleted is left behind instead.
  try {
    CreateSystemPlatform()->files().DeleteRecursively(path_);
  } catch (...) {
  }
}

bool RunningUnderWine() {
  return GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
}

void MakeSymbolicLink(const std::string& relative_target, const std::string& link) {
  const std::size_t slash = link.rfind('\\');
  const std::string target = link.substr(0, slash + 1) + relative_target;
  const auto unix_name = reinterpret_cast<UnixFileNameFunction>(reinterpret_cast<void*>(
      GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
  if (unix_name == nullptr) {
    // Windows distinguishes links to folders from links to files, so the target should exist
    // before the link is made. A missing one yields INVALID_FILE_ATTRIBUTES, which has every bit
    // set and so selects a folder link.
    const DWORD attributes = GetFileAttributesW(windows::ToWide(target).c_str());
    const DWORD flags =
        SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE |
        ((attributes & FILE_ATTRIBUTE_DIRECTORY) ? SYMBOLIC_LINK_FLAG_DIRECTORY : 0);
    ASSERT_TRUE(CreateSymbolicLinkW(windows::ToWide(link).c_str(),
                                    windows::ToWide(relative_target).c_str(), flags));
    return;
  }
  // Wine starts host programs by their path on the drive that maps the host's root, and follows
  // only relative host links.
  std::string host_target = relative_target;
  for (char& c : host_target) c = c == '\\' ? '/' : c;
  const std::string folder = UnixName(unix_name, link.substr(0, slash));
  std::wstring line = windows::ToWide("Z:\\bin\\ln -s " + host_target + " " + folder + "/" +
                                      link.substr(slash + 1));
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION started{};
  // CreateProcessW may write into the command line, hence the mutable buffer.
  ASSERT_TRUE(CreateProcessW(L"Z:\\bin\\ln", line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                             nullptr, &startup, &started));
  CloseHandle(started.hThread);
  CloseHandle(started.hProcess);
  // The handle of a host program may be signalled before it has finished: wait for the link.
  for (int i = 0; i < 100 && !Exists(link); ++i) Sleep(50);
  ASSERT_NE(GetFileAttributesW(windows::ToWide(link).c_str()), INVALID_FILE_ATTRIBUTES) << link;
}

std::string TestChildPath() {
  const std::string self = CreateSystemPlatform()->files().OwnExecutablePath();
  return self.substr(0, self.rfind('\\')) + "\\orvel_windows_test_child.exe";
}

void WriteTextFile(const std::string& path, const std::string& content) {
  CreateSystemPlatform()->files().WriteWholeFile(
      path, std::span(reinterpret_cast<const std::uint8_t*>(content.data()), content.size()));
}

// True for folders as well as files, and for a link whose target is gone, because the attributes
// read are those of the link itself.
bool Exists(const std::string& path) {
  return GetFileAttributesW(windows::ToWide(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

}  // namespace orvel::test_support
