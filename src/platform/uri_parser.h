// The one address parser of both programs, so that they judge every address alike: absolute
// addresses by the generic syntax, strictly, written in the one normalised form of uri_form.h.
#pragma once

#include <memory>

#include "platform/uri.h"

namespace orvel {

std::unique_ptr<UriParser> CreateUriParser();

}  // namespace orvel
