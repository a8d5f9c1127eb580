// The one seam between the installer and the operating system. Operations that need the system
// take a Platform by reference; nothing in the core holds global state.
#pragma once

#include <memory>

#include "platform/certificates.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/https.h"
#include "platform/processes.h"
#include "platform/random_source.h"
#include "platform/uri.h"
#include "platform/user_interface.h"
#include "platform/xml.h"

namespace orvel {

class Platform {
 public:
  virtual ~Platform() = default;
  virtual FileSystem& files() = 0;
  virtual UserInterface& user_interface() = 0;
  virtual Processes& processes() = 0;
  virtual Elevation& elevation() = 0;
  virtual Certificates& certificates() = 0;
  virtual Https& https() = 0;
  virtual XmlParser& xml() = 0;
  virtual UriParser& uris() = 0;
  virtual Clock& clock() = 0;
  virtual RandomSource& random() = 0;
};

// The platform of the system the program was built for (one backend per build).
std::unique_ptr<Platform> CreateSystemPlatform();

}  // namespace orvel
