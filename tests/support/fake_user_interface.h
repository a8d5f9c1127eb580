#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/user_interface.h"
#include "support/event_log.h"

namespace orvel::test_support {

struct ShownBox {
  std::uintptr_t owner_window;
  std::string text;
  std::string caption;
  std::uint32_t style;
};

// Records every box; the log gets "box shown: <caption>".
class FakeUserInterface final : public UserInterface {
 public:
  explicit FakeUserInterface(EventLog& log) : log_(log) {}
  std::vector<ShownBox> boxes;

  std::int32_t MessageBox(std::uintptr_t owner_window, const std::string& text,
                          const std::string& caption, std::uint32_t style) override {
    boxes.push_back({owner_window, text, caption, style});
    log_.Add("box shown: " + caption);
    return 1;
  }

 private:
  // Held by reference, so the log must outlive this object.
  EventLog& log_;
};

}  // namespace orvel::test_support
