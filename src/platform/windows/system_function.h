// Functions of system DLLs looked up by their exact names at run time.
#pragma once

#include <string>

#include "platform/failure.h"
#include "platform/windows/win32.h"

namespace orvel::windows {

// The address of the named export, or null when the DLL or the export is missing. The DLL stays
// loaded for the rest of the process.
template <typename Function>
Function FindSystemFunction(const wchar_t* library, const char* name) {
  const HMODULE module = LoadLibraryExW(library, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
  if (module == nullptr) return nullptr;
  return reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

// The same, with a missing function a NotSupportedFailure.
template <typename Function>
Function RequireSystemFunction(const wchar_t* library, const char* name) {
  const Function function = FindSystemFunction<Function>(library, name);
  if (function == nullptr) {
    throw NotSupportedFailure(std::string("Windows has no function ") + name + ".");
  }
  return function;
}

}  // namespace orvel::windows
