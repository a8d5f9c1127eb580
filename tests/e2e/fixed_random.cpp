// Loaded into the installer by the end-to-end tests so that its random identifiers, and so its
// work folder's name, are known beforehand: every byte asked of the kernel is 0x11.
#include <sys/types.h>

#include <cstddef>
#include <cstring>

extern "C" ssize_t getrandom(void* buffer, size_t length, unsigned int) {
  std::memset(buffer, 0x11, length);
  return static_cast<ssize_t>(length);
}
