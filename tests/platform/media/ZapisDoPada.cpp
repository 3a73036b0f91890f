// Writes a recording in real time until it is killed: the child of the crash test.
//   media_zapis_do_pada m4a <file>   AAC 48 kHz mono, fragmented (the microphone recorder's file)
//   media_zapis_do_pada mov <file>   HEVC 320x240 + two AAC tracks, fragmented (a screen video)
// Gives up by itself after 60 s so a lost child never runs forever.

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/media/ZapisFilmu.h"
#include "platform/media/ZapisZvuku.h"

using namespace std::chrono;
namespace media = tyrka::media;

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  const std::string rezim = argv[1];
  const auto start = steady_clock::now();
  const nanoseconds t0 = start.time_since_epoch();
  std::vector<float> blok(960);
  auto px = std::make_shared<std::vector<uint8_t>>(320 * 240 * 4, 100);
  std::unique_ptr<media::ZapisZvuku> zvuk;
  std::unique_ptr<media::ZapisFilmu> film;
  media::ZapisFilmu::VstupVidea* v = nullptr;
  media::ZapisFilmu::VstupZvuku* a = nullptr;
  media::ZapisFilmu::VstupZvuku* b = nullptr;
  if (rezim == "m4a") {
    zvuk = std::make_unique<media::ZapisZvuku>(argv[2], media::VolbyZapisuZvuku{.fragmenty = true});
  } else {
    film = std::make_unique<media::ZapisFilmu>(argv[2]);
    v = film->pridejVideo({.sirka = 320, .vyska = 240});
    a = film->pridejZvuk({});
    b = film->pridejZvuk({});
    if (!film->zacni()) return 3;
    film->zacniRelaci(t0);
  }
  std::puts("zapisuji");
  std::fflush(stdout);
  for (int i = 0; i < 3000; ++i) {  // 20 ms steps, 60 s at most
    for (int k = 0; k < 960; ++k) blok[k] = 0.3f * std::sin(2 * M_PI * 440 * (i * 960 + k) / 48000.0);
    const nanoseconds t = t0 + milliseconds(20 * i);
    if (zvuk) {
      zvuk->zapis(std::span<const float>(blok));
    } else {
      const auto z = media::ZvukovyBlok::monoFloat(blok, 48000, t);
      if (a->pripravenNaData()) a->pripoj(z);
      if (b->pripravenNaData()) b->pripoj(z);
      if (i % 2 == 0 && v->pripravenNaData()) v->pripoj({320, 240, 320 * 4, px, t});
    }
    std::this_thread::sleep_until(start + milliseconds(20 * (i + 1)));
  }
  return 0;
}
