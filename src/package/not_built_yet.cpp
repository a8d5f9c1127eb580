// Placeholders until the package operations land; every call fails honestly.
#include "package/package_commands.h"
#include "package/powershell.h"
#include "package/windows_integration.h"
#include "platform/failure.h"

namespace orvel {
namespace {
// Gives each package function a body that throws through NotBuilt, so no PowerShell is started. An
// installer run reaches ReadInstalledVersion first and ends in the error box before any
// certificate is downloaded. The noreturn attribute lets the functions with a result omit a return
// statement.
[[noreturn]] void NotBuilt() {
  throw InvalidOperationFailure("This installer build cannot run package commands yet.");
}
}  // namespace

const std::string_view kIntegrationScriptTemplate;
std::string RunPowerShell(Platform&, std::string_view, std::chrono::milliseconds) { NotBuilt(); }
std::string EscapePowerShellLiteral(std::string_view) { NotBuilt(); }
void InstallPackage(Platform&, const std::string&) { NotBuilt(); }
std::optional<PackageVersion> ReadInstalledVersion(Platform&) { NotBuilt(); }
std::optional<std::string> TryConfigureWindowsIntegrationAndOpen(Platform&) { NotBuilt(); }
std::string DescribeIntegrationNote(const std::optional<std::string>&) { NotBuilt(); }

}  // namespace orvel
