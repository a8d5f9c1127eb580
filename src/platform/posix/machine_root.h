// The folder that stands in for the whole Windows machine.
#pragma once

#include <string>

namespace orvel::posix {

// ORVEL_STANDIN_ROOT when set and not empty, else /var/lib/orvel-standin.
std::string MachineRoot();

}  // namespace orvel::posix
