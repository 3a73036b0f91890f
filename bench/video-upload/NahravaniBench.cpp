// Piece upload throughput: the digest list of a 1 GiB file (KusyVidea::hashe) against `sha256sum` on the
// same file, both from a warm page cache (goal: ratio ≥ 0.8), and the whole upload of that file to the fake
// service on loopback.
//
//   video_upload_bench [MiB]   (default 1024)

#include "platform/sys/Proces.h"
#include "support/DocasnyDomov.h"
#include "support/FakeService.h"
#include "support/SluzbaKusu.h"
#include "video-upload/KusyVidea.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

using Hodiny = std::chrono::steady_clock;

double sekundy(Hodiny::time_point od) { return std::chrono::duration<double>(Hodiny::now() - od).count(); }

void vytvorSoubor(const std::filesystem::path& cesta, std::uint64_t velikost) {
  std::ofstream ven(cesta, std::ios::binary | std::ios::trunc);
  std::string blok(1 << 22, '\0');
  std::uint64_t x = 0x2545F4914F6CDD1DULL;
  for (std::uint64_t zapsano = 0; zapsano < velikost;) {
    for (std::size_t k = 0; k < blok.size(); k += 8) {
      x ^= x << 13;
      x ^= x >> 7;
      x ^= x << 17;
      std::memcpy(blok.data() + k, &x, 8);
    }
    const auto n = std::min<std::uint64_t>(blok.size(), velikost - zapsano);
    ven.write(blok.data(), static_cast<std::streamsize>(n));
    zapsano += n;
  }
}

}  // namespace

int main(int argc, char** argv) {
  const std::uint64_t mib = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 1024;
  const std::uint64_t velikost = mib << 20;
  tyrka::test::FakeService sluzba;
  tyrka::test::SluzbaKusu::Moznosti moznosti;
  moznosti.ulozitData = false;  // only sizes and digests: a gigabyte need not sit in memory twice
  tyrka::test::SluzbaKusu kusy(sluzba, moznosti);
  tyrka::test::DocasnyDomov domov(sluzba);
  const auto soubor = domov.tmp() / "film.mov";
  vytvorSoubor(soubor, velikost);

  // Warm the page cache, then the best of three runs of each.
  tyrka::KusyVidea::hashe(soubor);
  double nejSha = 1e9, nejNase = 1e9;
  std::string vystupSha;
  for (int k = 0; k < 3; ++k) {
    tyrka::sys::Prikaz p;
    p.argumenty = {"sha256sum", soubor.string()};
    const auto od = Hodiny::now();
    const auto v = tyrka::sys::spust(p);
    nejSha = std::min(nejSha, sekundy(od));
    if (!v.uspech()) {
      std::fprintf(stderr, "sha256sum selhal: %s\n", v.chyby.c_str());
      return 1;
    }
    const auto od2 = Hodiny::now();
    const auto hashe = tyrka::KusyVidea::hashe(soubor);
    nejNase = std::min(nejNase, sekundy(od2));
    if (hashe.size() != tyrka::KusyVidea::pocetKusu(velikost)) return 1;
  }
  const double mb = static_cast<double>(velikost) / 1e6;
  std::printf("soubor %llu MiB\n", static_cast<unsigned long long>(mib));
  std::printf("sha256sum            %7.3f s  %8.1f MB/s\n", nejSha, mb / nejSha);
  std::printf("KusyVidea::hashe     %7.3f s  %8.1f MB/s\n", nejNase, mb / nejNase);
  std::printf("poměr k sha256sum    %7.2f  (cíl ≥ 0.80)\n", nejSha / nejNase);

  const auto od = Hodiny::now();
  tyrka::KusyVidea::dorovnej(soubor, "bench", "/api/video", {}, "tok", [&](double) { sluzba.vymazZaznam(); });
  const double nahrani = sekundy(od);
  if (kusy.dokonceno("/api/video", "bench") != 1) {
    std::fprintf(stderr, "služba soubor nepřijala\n");
    return 1;
  }
  std::printf("nahrání na smyčku    %7.3f s  %8.1f MB/s (včetně seznamu otisků)\n", nahrani, mb / nahrani);
  return 0;
}
