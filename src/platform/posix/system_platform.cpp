/*
 * Gathers the POSIX facilities behind the one Platform interface that the rest of the program is
 * handed. Creating the platform creates all its facilities at once, and each accessor then only
 * lends out what is already there.
 */
#include "platform/posix/facilities.h"

namespace orvel {
namespace {

class PosixPlatform final : public Platform {
 public:
  // The platform keeps ownership of what the accessors return, so a reference must not be used
  // after the platform is destroyed.
  FileSystem& files() override { return *files_; }
  UserInterface& user_interface() override { return *user_interface_; }
  Processes& processes() override { return *processes_; }
  Elevation& elevation() override { return *elevation_; }
  Certificates& certificates() override { return *certificates_; }
  Https& https() override { return *https_; }
  XmlParser& xml() override { return *xml_; }
  UriParser& uris() override { return *uris_; }
  Clock& clock() override { return *clock_; }
  RandomSource& random() override { return *random_; }

 private:
  // The factories run in the order of these declarations; if one throws, the facilities already
  // made are destroyed and no platform comes into being.
  std::unique_ptr<FileSystem> files_ = posix::CreateFileSystem();
  std::unique_ptr<UserInterface> user_interface_ = posix::CreateUserInterface();
  std::unique_ptr<Processes> processes_ = posix::CreateProcesses();
  std::unique_ptr<Elevation> elevation_ = posix::CreateElevation();
  std::unique_ptr<Certificates> certificates_ = posix::CreateCertificates();
  std::unique_ptr<Https> https_ = posix::CreateHttps();
  std::unique_ptr<XmlParser> xml_ = posix::CreateXmlParser();
  std::unique_ptr<UriParser> uris_ = posix::CreateUriParser();
  std::unique_ptr<Clock> clock_ = posix::CreateClock();
  std::unique_ptr<RandomSource> random_ = posix::CreateRandomSource();
};

}  // namespace

std::unique_ptr<Platform> CreateSystemPlatform() { return std::make_unique<PosixPlatform>(); }

}  // namespace orvel
