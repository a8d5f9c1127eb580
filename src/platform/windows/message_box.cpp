// The message box: user32's MessageBoxW, bound by its exact name when the first box is shown.

#include "platform/failure.h"
#include "platform/system_facilities.h"
#include "platform/windows/system_function.h"
#include "platform/windows/wide_text.h"
#include "platform/windows/win32.h"

namespace orvel::windows {
namespace {

using MessageBoxFunction = int(WINAPI*)(HWND, LPCWSTR, LPCWSTR, UINT);

// Bound once; the address then serves the rest of the process.
MessageBoxFunction BindMessageBox() {
  static const auto bound = RequireSystemFunction<MessageBoxFunction>(L"user32.dll", "MessageBoxW");
  return bound;
}

class Win32MessageBox final : public UserInterface {
 public:
  std::int32_t MessageBox(std::uintptr_t owner_window, const std::string& text,
                          const std::string& caption, std::uint32_t style) override {
    const std::wstring wide_text = ToWide(text);
    const std::wstring wide_caption = ToWide(caption);
    return BindMessageBox()(reinterpret_cast<HWND>(owner_window), wide_text.c_str(),
                            wide_caption.c_str(), style);
  }
};

}  // namespace
}  // namespace orvel::windows

namespace orvel::backend {

std::unique_ptr<UserInterface> CreateUserInterface() {
  return std::make_unique<windows::Win32MessageBox>();
}

}  // namespace orvel::backend
