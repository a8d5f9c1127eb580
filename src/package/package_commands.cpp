#include "package/package_commands.h"

#include <chrono>

#include "identity/package_identity.h"
#include "package/powershell.h"
#include "platform/failure.h"
#include "platform/text.h"

namespace orvel {
namespace {

constexpr std::chrono::minutes kInstallationTimeout{10};
constexpr std::chrono::minutes kVersionQueryTimeout{1};

}  // namespace

void InstallPackage(Platform& platform, const std::string& manifest_path) {
  // The Stop preference makes a cmdlet error end the command with a non-zero exit code, which
  // RunPowerShell turns into an exception. The path stands between apostrophes, so it has to be
  // escaped.
  const std::string command = "$ErrorActionPreference='Stop';Add-AppxPackage -Path '" +
                              EscapePowerShellLiteral(manifest_path) +
                              "' -AppInstallerFile -ForceTargetApplicationShutdown";
  RunPowerShell(platform, command, kInstallationTimeout);
}

std::optional<PackageVersion> ReadInstalledVersion(Platform& platform) {
  const std::string command =
      "$ErrorActionPreference='Stop';$p=Get-AppxPackage -Name '" +
      EscapePowerShellLiteral(kPackageName) + "'|Where-Object {$_.Publisher -ceq '" +
      EscapePowerShellLiteral(kPublisher) + "' -and $_.PackageFamilyName -ceq '" +
      EscapePowerShellLiteral(kPackageFamilyName) +
      "'}|Sort-Object Version -Descending|Select-Object -First 1;if($null -ne "
      "$p){[Console]::Out.Write($p.Version.ToString())}";
  const std::string output = RunPowerShell(platform, command, kVersionQueryTimeout);
  const std::string_view trimmed = TrimWhiteSpace(output);
  if (trimmed.empty()) return std::nullopt;
  auto version = PackageVersion::Parse(trimmed);
  if (!version)
    throw InvalidOperationFailure("Windows returned an invalid installed Orvel version.");
  return version;
}

}  // namespace orvel
