#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "manifest_fixture.h"
#include "platform/platform.h"
#include "update/manifest_validation.h"

namespace orvel {
namespace {

// The valid manifest grown to the download limit with elements that no test reads.
std::string LargestManifest() {
  std::string text = test_support::ValidManifest();
  const std::string close = "</AppInstaller>\n";
  const std::string filler =
      "  <Dependencies><Package Name=\"Filler\" Version=\"1.0.0.0\"/></Dependencies>\n";
  std::string padding;
  while (text.size() + padding.size() + filler.size() <= 65536) padding += filler;
  text.insert(text.rfind(close), padding);
  return text;
}

void ParseManifest(benchmark::State& state, const std::string& text) {
  const std::unique_ptr<Platform> platform = CreateSystemPlatform();
  const Uri address = *platform->uris().ParseAbsolute(test_support::ManifestAddressText());
  const std::span bytes(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
  for (auto _ : state) {
    benchmark::DoNotOptimize(ParseAndValidateManifest(*platform, bytes, address));
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

void BM_ParseTypicalManifest(benchmark::State& state) {
  ParseManifest(state, test_support::ValidManifest());
}
BENCHMARK(BM_ParseTypicalManifest);

void BM_ParseLargestManifest(benchmark::State& state) { ParseManifest(state, LargestManifest()); }
BENCHMARK(BM_ParseLargestManifest);

}  // namespace
}  // namespace orvel
