/*
 * Fills the script template with the package identity, runs it and turns its report line into an
 * optional note, which then becomes a sentence for the success box.
 */
#include "package/windows_integration.h"

#include <chrono>

#include "identity/package_identity.h"
#include "package/powershell.h"
#include "platform/text.h"

namespace orvel {
namespace {

constexpr std::chrono::minutes kIntegrationTimeout{1};
constexpr std::string_view kIncompleteMarker = "ORVEL-INCOMPLETE:";

void ReplaceAll(std::string& text, std::string_view placeholder, std::string_view value) {
  // The search resumes behind the inserted value, so a value that contains the placeholder cannot
  // cause an endless loop.
  for (std::size_t at = text.find(placeholder); at != std::string::npos;
       at = text.find(placeholder, at + value.size())) {
    text.replace(at, placeholder.size(), value);
  }
}

// The note of the first marker line of the output; later lines never count.
std::optional<std::string> ReadIncompleteNote(std::string_view output) {
  while (!output.empty()) {
    const std::size_t end = output.find('\n');
    // Trimming also removes the carriage return that Windows puts before the line feed, so
    // "ORVEL-INCOMPLETE:the Orvel icon\r\n" yields "the Orvel icon".
    const std::string_view line = TrimWhiteSpace(output.substr(0, end));
    output = end == std::string_view::npos ? std::string_view() : output.substr(end + 1);
    if (!line.starts_with(kIncompleteMarker)) continue;
    const std::string_view note = TrimWhiteSpace(line.substr(kIncompleteMarker.size()));
    // A marker with nothing after it counts as no note.
    if (note.empty()) return std::nullopt;
    return std::string(note);
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> TryConfigureWindowsIntegrationAndOpen(Platform& platform) {
  std::string script(kIntegrationScriptTemplate);
  // The template has each placeholder between apostrophes, hence the escaping.
  ReplaceAll(script, "__PACKAGE_NAME__", EscapePowerShellLiteral(kPackageName));
  ReplaceAll(script, "__PUBLISHER__", EscapePowerShellLiteral(kPublisher));
  ReplaceAll(script, "__PACKAGE_FAMILY_NAME__", EscapePowerShellLiteral(kPackageFamilyName));
  // A script that fails or runs past the time-out throws here; only steps the script itself
  // recorded come back as a note.
  return ReadIncompleteNote(RunPowerShell(platform, script, kIntegrationTimeout));
}

std::string DescribeIntegrationNote(const std::optional<std::string>& note) {
  if (!note || IsBlank(*note)) return "";
  // The phrases land in the middle of a sentence, so the script has to word them to follow "set
  // up".
  return "\n\nWindows would not set up " + std::string(TrimWhiteSpace(*note)) +
         ". Orvel is installed and works normally; you can open it from the Start menu.";
}

}  // namespace orvel
