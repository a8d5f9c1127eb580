// Message boxes, the only window the installer shows.
#pragma once

#include <cstdint>
#include <string>

namespace orvel {

class UserInterface {
 public:
  virtual ~UserInterface() = default;
  // Shows a modal box and returns once it is closed; the result of the system call.
  virtual std::int32_t MessageBox(std::uintptr_t owner_window, const std::string& text,
                                  const std::string& caption, std::uint32_t style) = 0;
};

}  // namespace orvel
