// The bounded download of a 64 KiB file over loopback TLS, next to the curl command fetching
// the same file from the same server.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "identity/build_settings.h"
#include "loopback_update_server.h"
#include "platform/platform.h"
#include "update/bounded_download.h"

namespace orvel {
namespace {

constexpr char kPath[] = "/orvel-private/updates/Orvel.appinstaller";

// One server for the whole run, or nothing where the sandbox cannot be had.
test_support::LoopbackUpdateServer* Server(benchmark::State& state) {
  static std::string why_not;
  static const std::unique_ptr<test_support::LoopbackUpdateServer> server = [] {
    auto started = test_support::LoopbackUpdateServer::Start("{}", why_not);
    if (started) started->WriteFile(kPath, std::string(kManifestDownloadLimit, 'x'));
    return started;
  }();
  if (!server) state.SkipWithError(why_not.c_str());
  return server.get();
}

std::string Address() { return "https://" + std::string(kApprovedServerHost) + kPath; }

void BM_DownloadBoundedNewClient(benchmark::State& state) {
  if (Server(state) == nullptr) return;
  const std::unique_ptr<Platform> platform = CreateSystemPlatform();
  const Uri address = *platform->uris().ParseAbsolute(Address());
  for (auto _ : state) {
    const auto client = CreateHttpClient(*platform);
    benchmark::DoNotOptimize(DownloadBounded(*platform, *client, address, kManifestDownloadLimit));
  }
  state.SetBytesProcessed(state.iterations() * kManifestDownloadLimit);
}
BENCHMARK(BM_DownloadBoundedNewClient)->Unit(benchmark::kMillisecond);

void BM_DownloadBoundedSameClient(benchmark::State& state) {
  if (Server(state) == nullptr) return;
  const std::unique_ptr<Platform> platform = CreateSystemPlatform();
  const Uri address = *platform->uris().ParseAbsolute(Address());
  const auto client = CreateHttpClient(*platform);
  for (auto _ : state) {
    benchmark::DoNotOptimize(DownloadBounded(*platform, *client, address, kManifestDownloadLimit));
  }
  state.SetBytesProcessed(state.iterations() * kManifestDownloadLimit);
}
BENCHMARK(BM_DownloadBoundedSameClient)->Unit(benchmark::kMillisecond);

void BM_CurlCommand(benchmark::State& state) {
  const auto* server = Server(state);
  if (server == nullptr) return;
  const std::string command =
      "curl -sf -o /dev/null --cacert " + server->CaFile() + " " + Address();
  for (auto _ : state) {
    if (std::system(command.c_str()) != 0) state.SkipWithError("curl failed");
  }
  state.SetBytesProcessed(state.iterations() * kManifestDownloadLimit);
}
BENCHMARK(BM_CurlCommand)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace orvel
