// The creators of this build's facilities: declared once beside the seam, defined by the one
// backend that the build compiles (posix/ or windows/), and bundled by system_platform.cpp.
#pragma once

#include <memory>

#include "platform/platform.h"

namespace orvel::backend {

std::unique_ptr<FileSystem> CreateFileSystem();
std::unique_ptr<UserInterface> CreateUserInterface();
std::unique_ptr<Processes> CreateProcesses();
std::unique_ptr<Elevation> CreateElevation();
std::unique_ptr<Certificates> CreateCertificates();
std::unique_ptr<Https> CreateHttps();
std::unique_ptr<XmlParser> CreateXmlParser();
std::unique_ptr<Clock> CreateClock();
std::unique_ptr<RandomSource> CreateRandomSource();

}  // namespace orvel::backend
