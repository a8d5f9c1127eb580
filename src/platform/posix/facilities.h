// The stand-in's facilities, one file each, bundled by platform/system_platform.cpp.
#pragma once

#include <memory>

#include "platform/platform.h"

namespace orvel::posix {

std::unique_ptr<FileSystem> CreateFileSystem();
std::unique_ptr<UserInterface> CreateUserInterface();
std::unique_ptr<Processes> CreateProcesses();
std::unique_ptr<Elevation> CreateElevation();
std::unique_ptr<Certificates> CreateCertificates();
std::unique_ptr<Https> CreateHttps();
std::unique_ptr<XmlParser> CreateXmlParser();
std::unique_ptr<Clock> CreateClock();
std::unique_ptr<RandomSource> CreateRandomSource();

}  // namespace orvel::posix

// The backend that src/platform/system_platform.cpp bundles.
namespace orvel {
namespace backend = posix;
}  // namespace orvel
