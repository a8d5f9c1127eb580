/*
 * Gathers the Windows implementations of the installer's facilities in one object that the rest of
 * the program reaches through the Platform interface. Building the object creates them all at
 * once, and each accessor then lends out the same instance on every call. The references stay
 * valid only as long as the platform object, so its owner has to outlive whoever uses them.
 */
#include "platform/windows/facilities.h"

namespace orvel {
namespace {

class WindowsPlatform final : public Platform {
 public:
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
  // These initialisers run in the order of declaration and destruction runs in reverse. If one
  // throws, those already built are released and no platform is returned.
  std::unique_ptr<FileSystem> files_ = windows::CreateFileSystem();
  std::unique_ptr<UserInterface> user_interface_ = windows::CreateUserInterface();
  std::unique_ptr<Processes> processes_ = windows::CreateProcesses();
  std::unique_ptr<Elevation> elevation_ = windows::CreateElevation();
  std::unique_ptr<Certificates> certificates_ = windows::CreateCertificates();
  std::unique_ptr<Https> https_ = windows::CreateHttps();
  std::unique_ptr<XmlParser> xml_ = windows::CreateXmlParser();
  std::unique_ptr<UriParser> uris_ = windows::CreateUriParser();
  std::unique_ptr<Clock> clock_ = windows::CreateClock();
  std::unique_ptr<RandomSource> random_ = windows::CreateRandomSource();
};

}  // namespace

std::unique_ptr<Platform> CreateSystemPlatform() { return std::make_unique<WindowsPlatform>(); }

}  // namespace orvel
