// The stand-in program's entry: the arguments after the program path go to Main.
#include <string>
#include <vector>

#include "flow/main.h"
#include "platform/platform.h"

int main(int argc, char** argv) {
  const std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
  const auto platform = orvel::CreateSystemPlatform();
  return orvel::Main(*platform, arguments);
}
