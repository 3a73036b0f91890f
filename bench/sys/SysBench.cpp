// Costs of the shared-file paths: a locked JSON merge with 4 threads contending for one file
// (each merge reads, rewrites, fsyncs and renames), a settings write and read, and a log line.

#include "platform/sys/DocasnaSlozka.h"
#include "platform/sys/Log.h"
#include "platform/sys/SdilenyJson.h"
#include "platform/sys/UlozisteNastaveni.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

// One private folder for the whole run, removed at exit.
struct Slozka {
  std::filesystem::path cesta = tyrka::sys::novaDocasnaSlozka("sys-bench-");
  ~Slozka() {
    std::error_code ec;
    std::filesystem::remove_all(cesta, ec);
  }
};
const std::filesystem::path& slozka() {
  static Slozka s;
  return s.cesta;
}

// "metadata.json" with a realistic few dozen keys; each thread updates its own 16 keys in turn.
void BM_SloucitSoubeh(benchmark::State& state) {
  const auto cesta = slozka() / "metadata.json";
  const std::string predpona = "vlakno" + std::to_string(state.thread_index()) + "-";
  int i = 0;
  for (auto _ : state) {
    auto o = tyrka::sys::SdilenyJson::sloucit(cesta,
                                              [&](nlohmann::json& obj) { obj[predpona + std::to_string(i % 16)] = i; });
    benchmark::DoNotOptimize(o);
    ++i;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SloucitSoubeh)->Threads(1)->Threads(4)->UseRealTime();

void BM_NastaveniZapis(benchmark::State& state) {
  tyrka::sys::UlozisteNastaveni u(slozka() / "nastaveni-zapis.json");
  int i = 0;
  for (auto _ : state) benchmark::DoNotOptimize(u.nastav("pruvodcePokracovat", ++i));
}
BENCHMARK(BM_NastaveniZapis)->UseRealTime();

// The common case: many reads of an unchanged file (one stat per read).
void BM_NastaveniCteni(benchmark::State& state) {
  tyrka::sys::UlozisteNastaveni u(slozka() / "nastaveni-cteni.json");
  for (int k = 0; k < 40; ++k) u.nastav("klic" + std::to_string(k), k);
  for (auto _ : state) benchmark::DoNotOptimize(u.logicka("cisteniZvuku").value_or(true));
}
BENCHMARK(BM_NastaveniCteni)->Threads(1)->Threads(4)->UseRealTime();

// zapisDoLogu to a file: open, one O_APPEND write, close per line. HOME points at the private
// folder for the whole run (set in main), so the real log is never touched.
void BM_ZapisDoLogu(benchmark::State& state) {
  const std::string zprava = "bench: vlákno " + std::to_string(state.thread_index()) + " " + std::string(80, 'x');
  for (auto _ : state) tyrka::zapisDoLogu(zprava);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ZapisDoLogu)->Threads(1)->Threads(4)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  ::setenv("HOME", slozka().c_str(), 1);  // before any benchmark thread exists
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
