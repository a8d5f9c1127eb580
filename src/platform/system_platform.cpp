// The platform of this build: the facilities of the one backend it compiles, and the portable
// address parser that both programs share.
#include "platform/system_facilities.h"
#include "platform/uri_parser.h"

namespace orvel {
namespace {

class SystemPlatform final : public Platform {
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
  std::unique_ptr<FileSystem> files_ = backend::CreateFileSystem();
  std::unique_ptr<UserInterface> user_interface_ = backend::CreateUserInterface();
  std::unique_ptr<Processes> processes_ = backend::CreateProcesses();
  std::unique_ptr<Elevation> elevation_ = backend::CreateElevation();
  std::unique_ptr<Certificates> certificates_ = backend::CreateCertificates();
  std::unique_ptr<Https> https_ = backend::CreateHttps();
  std::unique_ptr<XmlParser> xml_ = backend::CreateXmlParser();
  std::unique_ptr<UriParser> uris_ = CreateUriParser();
  std::unique_ptr<Clock> clock_ = backend::CreateClock();
  std::unique_ptr<RandomSource> random_ = backend::CreateRandomSource();
};

}  // namespace

// Builds a new set through the factories on each call and keeps no copy; the caller owns the
// result.
std::unique_ptr<Platform> CreateSystemPlatform() { return std::make_unique<SystemPlatform>(); }

}  // namespace orvel
