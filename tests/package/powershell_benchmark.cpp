// The cost of one whole PowerShell run through the stand-in, with a stand-in that exits at
// once; compare it with starting the same script from a shell.
#include <benchmark/benchmark.h>

#include <chrono>

#include "package/powershell.h"
#include "support/standin_machine.h"

namespace orvel {
namespace {

void RunTrivialPowerShell(benchmark::State& state) {
  test_support::StandInMachine machine;
  machine.InstallPowerShell("exit-at-once");
  const std::unique_ptr<Platform> platform = CreateSystemPlatform();
  for (auto _ : state) {
    benchmark::DoNotOptimize(RunPowerShell(*platform, "exit 0", std::chrono::seconds(10)));
  }
}
BENCHMARK(RunTrivialPowerShell)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace orvel

BENCHMARK_MAIN();
