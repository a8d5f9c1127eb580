// The platform of the unit tests: scripted facilities writing into one event log, and the
// system's own XML and address parsers, which have no state to script.
#pragma once

#include <memory>

#include "platform/platform.h"
#include "support/event_log.h"
#include "support/fake_certificates.h"
#include "support/fake_clock.h"
#include "support/fake_elevation.h"
#include "support/fake_files.h"
#include "support/fake_https.h"
#include "support/fake_processes.h"
#include "support/fake_random_source.h"
#include "support/fake_user_interface.h"

namespace orvel::test_support {

class FakePlatform final : public Platform {
 public:
  FakePlatform();

  EventLog log;
  FakeFileSystem fake_files{log};
  FakeUserInterface fake_user_interface{log};
  FakeProcesses fake_processes{log};
  FakeElevation fake_elevation{log};
  FakeCertificates fake_certificates{log};
  FakeHttps fake_https{log};
  FakeClock fake_clock;
  FakeRandomSource fake_random;

  FileSystem& files() override { return fake_files; }
  UserInterface& user_interface() override { return fake_user_interface; }
  Processes& processes() override { return fake_processes; }
  Elevation& elevation() override { return fake_elevation; }
  Certificates& certificates() override { return fake_certificates; }
  Https& https() override { return fake_https; }
  XmlParser& xml() override { return system_->xml(); }
  UriParser& uris() override { return system_->uris(); }
  Clock& clock() override { return fake_clock; }
  RandomSource& random() override { return fake_random; }

  // The real platform of this build, for tests that need its parsers or certificate reader.
  Platform& system() { return *system_; }

 private:
  std::unique_ptr<Platform> system_;
};

}  // namespace orvel::test_support
