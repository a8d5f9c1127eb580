// Owners of Windows handles: each releases its handle with the call that belongs to it.
#pragma once

#include <memory>
#include <type_traits>

#include "platform/windows/win32.h"

namespace orvel::windows {

template <auto Release>
struct Releaser {
  template <typename Pointer>
  void operator()(Pointer pointer) const {
    Release(pointer);
  }
};

// A pointer-like handle owned with its release function.
template <typename Pointer, auto Release>
using Owned = std::unique_ptr<std::remove_pointer_t<Pointer>, Releaser<Release>>;

inline void CloseKernelHandle(HANDLE handle) { CloseHandle(handle); }

// A kernel handle; null and INVALID_HANDLE_VALUE both mean none.
using UniqueHandle = Owned<HANDLE, CloseKernelHandle>;

inline UniqueHandle OwnHandle(HANDLE handle) {
  return UniqueHandle(handle == INVALID_HANDLE_VALUE ? nullptr : handle);
}

}  // namespace orvel::windows
