// The Windows PowerShell script of the integration step. Every step after the package lookup is
// best-effort: a failure records the step's phrase and the script goes on. Only the one report
// line is written to the output stream.
#include "package/windows_integration.h"

namespace orvel {

// Finds the newest matching package, then sets up icon and shortcuts, clears the old startup value
// and opens the application. The Stop preference turns cmdlet errors into exceptions that the
// catch blocks can record. A missing package is thrown outside any catch, so the script fails;
// otherwise it exits with 0 even when steps failed. Without the shell object both shortcuts are
// skipped under one phrase, and a Start menu shortcut is made only when Windows lists no entry.
// Failed icon and Desktop steps print "ORVEL-INCOMPLETE:the Orvel icon; the Desktop shortcut",
// which ReadIncompleteNote parses, so marker and phrases must fit its reader.
const std::string_view kIntegrationScriptTemplate = R"script($ErrorActionPreference='Stop'
$package = Get-AppxPackage -Name '__PACKAGE_NAME__' |
  Where-Object { $_.Publisher -ceq '__PUBLISHER__' -and $_.PackageFamilyName -ceq '__PACKAGE_FAMILY_NAME__' } |
  Sort-Object Version -Descending | Select-Object -First 1
if ($null -eq $package) { throw 'Windows did not register Orvel.' }
$target = 'shell:AppsFolder\' + $package.PackageFamilyName + '!Orvel'
$incomplete = New-Object 'System.Collections.Generic.List[string]'
$localAppData = [Environment]::GetFolderPath('LocalApplicationData')
$explorer = "$env:SystemRoot\explorer.exe"

$icon = $null
try {
  $sourceIcon = Join-Path $package.InstallLocation 'Assets\Orvel.Logo.ico'
  if (-not (Test-Path -LiteralPath $sourceIcon -PathType Leaf)) { throw 'no icon asset' }
  $iconDirectory = Join-Path $localAppData 'Orvel'
  New-Item -ItemType Directory -Path $iconDirectory -Force | Out-Null
  $candidate = Join-Path $iconDirectory 'Orvel.ico'
  Copy-Item -LiteralPath $sourceIcon -Destination $candidate -Force
  $icon = $candidate
} catch {
  $incomplete.Add('the Orvel icon')
}

$shell = $null
try {
  $shell = New-Object -ComObject WScript.Shell
} catch {
  $incomplete.Add('the Desktop and Start menu shortcuts')
}

function Save-OrvelShortcut([string] $path) {
  $shortcut = $shell.CreateShortcut($path)
  $shortcut.TargetPath = $explorer
  $shortcut.Arguments = $target
  $shortcut.WorkingDirectory = $localAppData
  $shortcut.Description = 'Open Orvel'
  if ($null -ne $icon) { $shortcut.IconLocation = $icon + ',0' }
  $shortcut.Save()
  $saved = $shell.CreateShortcut($path)
  if ($saved.TargetPath -ne $explorer -or $saved.Arguments -ne $target) {
    throw 'Windows did not preserve the Orvel shortcut.'
  }
}

if ($null -ne $shell) {
  try {
    $desktop = [Environment]::GetFolderPath('Desktop')
    if ([string]::IsNullOrWhiteSpace($desktop) -or -not (Test-Path -LiteralPath $desktop -PathType Container)) {
      throw 'Windows did not expose the Desktop folder.'
    }
    Save-OrvelShortcut (Join-Path $desktop 'Orvel.lnk')
  } catch {
    $incomplete.Add('the Desktop shortcut')
  }

  try {
    $appId = $package.PackageFamilyName + '!Orvel'
    $listed = Get-StartApps | Where-Object AppID -eq $appId | Select-Object -First 1
    if ($null -eq $listed) {
      $programs = [Environment]::GetFolderPath('Programs')
      if ([string]::IsNullOrWhiteSpace($programs) -or -not (Test-Path -LiteralPath $programs -PathType Container)) {
        throw 'Windows did not expose the Start menu folder.'
      }
      Save-OrvelShortcut (Join-Path $programs 'Orvel.lnk')
    }
  } catch {
    $incomplete.Add('the Start menu shortcut')
  }
}

try {
  $runKey = 'HKCU:\Software\Microsoft\Windows\CurrentVersion\Run'
  if (Test-Path -LiteralPath $runKey) {
    Remove-ItemProperty -LiteralPath $runKey -Name 'Orvel' -ErrorAction SilentlyContinue
    $remaining = $null
    try {
      $remaining = Get-ItemPropertyValue -LiteralPath $runKey -Name 'Orvel' -ErrorAction SilentlyContinue
    } catch [System.Management.Automation.PSArgumentException] {
      # Windows PowerShell reports a missing value this way even when errors are silenced.
    }
    if ($null -ne $remaining) { throw 'Windows did not remove the old Orvel startup setting.' }
  }
} catch {
  $incomplete.Add('clearing the old startup setting')
}

try {
  Start-Process explorer.exe -ArgumentList $target
} catch {
  $incomplete.Add('opening Orvel for you')
}

if ($incomplete.Count -gt 0) {
  [Console]::WriteLine('ORVEL-INCOMPLETE:' + ($incomplete -join '; '))
}
exit 0
)script";

}  // namespace orvel
