// The recorder object driven from a test with made-up capture content (a 440 Hz tone in 20 ms blocks) and
// made-up microphone devices: the meeting folder and its records, the stop's steps in order, a second stop
// during a stop, pauses in the files, folder names taken in the same second, failed starts, a stream error
// with and without a successful reconnection, and the finishing of meetings a crash interrupted. The files
// are real AAC written through the media layer.

#include "recorder/Nahravac.h"

#include <gtest/gtest.h>
#include <sys/file.h>
#include <fcntl.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <future>
#include <thread>

#include <nlohmann/json.hpp>

#include "FalesnaZarizeni.h"
#include "FalesniSousede.h"
#include "support/LogZachyt.h"
#include "platform/media/InfoMedia.h"
#include "platform/media/ZapisZvuku.h"
#include "platform/sys/HlavniVlakno.h"
#include "platform/sys/SdilenyJson.h"
#include "platform/sys/UlozisteNastaveni.h"
#include "recorder/SlozkaSchuzky.h"
#include "recorder/Spektrum.h"
#include "recorder/ZesileniMikrofonu.h"
#include "base/Cas.h"
#include "support/Cekani.h"
#include "support/DocasnyDomov.h"
#include "support/FalesneZachytavani.h"
#include "support/MalyDisk.h"
#include "support/MediaFixtury.h"
#include "support/Prikaz.h"
#include "StopySchuzky.h"

namespace tyrka {
namespace {

using testy::precti;
using testy::ton;

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using audio::DruhVstupu;
using Krok = Nahravac::KrokZastaveni;


std::vector<std::string> klice(const nlohmann::json& j) {
  std::vector<std::string> k;
  for (auto it = j.begin(); it != j.end(); ++it) k.push_back(it.key());
  std::sort(k.begin(), k.end());
  return k;
}

std::vector<fs::path> obsah(const fs::path& slozka) {
  std::vector<fs::path> v;
  std::error_code ec;
  for (fs::directory_iterator it(slozka, ec); !ec && it != fs::directory_iterator(); it.increment(ec)) {
    v.push_back(it->path());
  }
  return v;
}

media::ZvukovyBlok blokMikrofonu(int64_t snimku, float hodnota) {
  std::vector<float> v(static_cast<size_t>(snimku), hodnota);
  return media::ZvukovyBlok::monoFloat(v, 48000, std::chrono::steady_clock::now().time_since_epoch());
}

double delka(const fs::path& soubor) { return media::delkaSouboru(soubor).value_or(-1.0); }


// A clock the test moves: dates and host times advance together from the real ones at construction.
struct RucniHodiny {
  const std::chrono::system_clock::time_point datum0 = std::chrono::system_clock::now();
  const std::chrono::steady_clock::time_point host0 = std::chrono::steady_clock::now();
  std::atomic<int64_t> ns{0};
  void posun(std::chrono::nanoseconds d) { ns += d.count(); }
  std::chrono::system_clock::time_point datum() const {
    return datum0 + std::chrono::duration_cast<std::chrono::system_clock::duration>(std::chrono::nanoseconds(ns));
  }
  std::chrono::steady_clock::time_point host() const { return host0 + std::chrono::nanoseconds(ns); }
};

class NahravacTest : public ::testing::Test {
 protected:
  void SetUp() override {
    sys::UlozisteNastaveni::nahradSdilene(nullptr);  // the store of this test's home
  }
  void TearDown() override {
    nahravac_.reset();
    sys::UlozisteNastaveni::nahradSdilene(nullptr);
  }

  Nahravac::Zavislosti zavislosti() {
    Nahravac::Zavislosti z;
    z.zarizeni = &zarizeni_;
    MicNahravac::Volby mic;
    mic.spektrum = &spektrum_;
    mic.zesileni = &zesileni_;
    z.mic = mic;
    z.zdroje = &zdroje_;
    z.stream.spanek = [](std::chrono::nanoseconds) {};
    z.stream.mikrofonMistoTelefonu = [] { return std::optional<std::string>(); };
    z.koren = koren();
    return sousede_.zapoj(std::move(z));
  }
  Nahravac& nahravac(Nahravac::Zavislosti z) {
    nahravac_ = std::make_unique<Nahravac>(std::move(z));
    return *nahravac_;
  }
  Nahravac& nahravac() { return nahravac(zavislosti()); }

  fs::path koren() const { return domov_ / "Movies/zrm-nahravky"; }
  fs::path schuzky() const { return koren() / "schuzky"; }
  static void nastav(const std::string& klic, bool hodnota) { sys::UlozisteNastaveni::sdilene().nastav(klic, hodnota); }
  // Waits until the fake capture has handed the recorder `kolik` more of the computer's sound: however slow
  // the machine, the recording then holds that much.
  void pockejNaZvuk(std::chrono::milliseconds kolik) {
    const int64_t cil = zdroje_.dodanoZvuku_ms() + kolik.count();
    ASSERT_TRUE(test::pockejNa([&] { return zdroje_.dodanoZvuku_ms() >= cil; }, 60s)) << "no sound came";
  }

  test::DocasnyDomov domov_;
  test::FalesnaZarizeni zarizeni_{{test::vstup("usb-mikrofon", DruhVstupu::usb)}, "usb-mikrofon"};
  test::FalesneZdroje zdroje_;
  Spektrum spektrum_;
  ZesileniMikrofonu zesileni_{zarizeni_};
  test::FalesniSousede sousede_;  // declared before the recorder, which calls it
  std::unique_ptr<Nahravac> nahravac_;
};

// ---- a meeting, its records and the stop's steps -------------------------------------------------------------

TEST_F(NahravacTest, SchuzkaZapiseSlozkuAZaznamyVPoradiKrokuZastaveni) {
  nastav("novaCestaSchuzek", true);
  sys::UlozisteNastaveni::sdilene().nastav("aktivniOrg", std::string("org-7"));
  auto& n = nahravac();

  struct Stav {
    Krok krok;
    bool uklada;
    bool nahrava;
    bool movJson, smichano, metadata, zarazeno;
  };
  std::vector<Stav> kroky;
  fs::path slozka;
  // When the capture ended: the tracks cannot be longer than from before the start to here.
  std::chrono::steady_clock::time_point zastaveno;
  n.poKroku = [&](Krok k) {
    if (k == Krok::mikrofonZastaven) zastaveno = std::chrono::steady_clock::now();
    kroky.push_back({k, n.uklada(), n.rezim().has_value(), fs::exists(slozka / "mov.json"),
                     fs::exists(slozka / "smichano.m4a"), fs::exists(slozka / "metadata.json"),
                     !sousede_.zadosti().empty()});
  };

  const auto predStartem = std::chrono::steady_clock::now();
  n.spust(Nahravac::Rezim::schuzka);
  ASSERT_EQ(n.rezim(), Nahravac::Rezim::schuzka);
  ASSERT_TRUE(n.slozka());
  slozka = *n.slozka();
  EXPECT_EQ(slozka.parent_path(), schuzky());
  EXPECT_EQ(n.movSchuzky(), slozka / "schuzka.mov");
  EXPECT_TRUE(fs::exists(slozka / ".nahravani.zamek"));
  // The microphone's blocks come at a device's pace, one per 20 ms of real time: the microphone track follows
  // the meeting's clock, so sound sent faster would only move the silence to the end.
  for (int i = 0; i < 50; ++i) {
    zarizeni_.posli(blokMikrofonu(960, 0.3f));
    std::this_thread::sleep_for(20ms);
  }
  n.zvysSpicku(0.5f);

  // The tracks last as long as the meeting ran, which on a loaded machine may be longer than the 1 s slept: at
  // least from its start inside spust() to the stop's call, at most from before spust() to the capture's end.
  const double nejmene = std::chrono::duration<double>(std::chrono::system_clock::now() - n.start()).count();
  const auto vysledek = n.zastav();
  const double nejvice = std::chrono::duration<double>(zastaveno - predStartem).count();
  ASSERT_EQ(vysledek, slozka);
  EXPECT_FALSE(n.uklada());
  EXPECT_FALSE(n.rezim());

  // Every step in order, each once; the recorder reads as idle from the moment the capture is released.
  const std::vector<Stav> ocekavane = {
      {Krok::streamZastaven, true, true, false, false, false, false},
      {Krok::mikrofonZastaven, true, true, false, false, false, false},
      {Krok::zivyDokoncen, true, true, false, false, false, false},
      {Krok::necinny, true, false, false, false, false, false},
      {Krok::stopyDokonceny, true, false, false, false, false, false},
      {Krok::movJson, true, false, true, false, false, false},
      {Krok::smichano, true, false, true, true, false, false},
      {Krok::metadata, true, false, true, true, true, false},
      {Krok::zarazeno, true, false, true, true, true, true},
  };
  ASSERT_EQ(kroky.size(), ocekavane.size());
  for (size_t i = 0; i < kroky.size(); ++i) {
    SCOPED_TRACE("krok " + std::to_string(i));
    EXPECT_EQ(kroky[i].krok, ocekavane[i].krok);
    EXPECT_EQ(kroky[i].uklada, ocekavane[i].uklada);
    EXPECT_EQ(kroky[i].nahrava, ocekavane[i].nahrava);
    EXPECT_EQ(kroky[i].movJson, ocekavane[i].movJson);
    EXPECT_EQ(kroky[i].smichano, ocekavane[i].smichano);
    EXPECT_EQ(kroky[i].metadata, ocekavane[i].metadata);
    EXPECT_EQ(kroky[i].zarazeno, ocekavane[i].zarazeno);
  }

  // The folder: the organisation stamp, both tracks, the movie with its record, the mix, the meeting record.
  std::ifstream org(slozka / "org.txt");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(org), {}), "org-7");
  for (const char* stopa : {"system.m4a", "mic.m4a"}) {
    EXPECT_GE(delka(slozka / stopa), nejmene - 0.3) << stopa;
    EXPECT_LE(delka(slozka / stopa), nejvice + 0.3) << stopa;
  }
  EXPECT_GT(delka(slozka / "schuzka.mov"), 0.5);
  EXPECT_GT(delka(slozka / "smichano.m4a"), 0.5);
  EXPECT_FALSE(fs::exists(slozka / "mic-vyrovnany.caf"));
  EXPECT_FALSE(fs::exists(slozka / ".nahravani.zamek"));

  const auto start = Nahravac::iso8601(n.start());
  const auto mov = precti(slozka / "mov.json");
  EXPECT_EQ(klice(mov), (std::vector<std::string>{"delka", "stav", "zacatek"}));
  EXPECT_EQ(mov["stav"], "ok");
  EXPECT_GE(mov["delka"].get<int>(), static_cast<int>(nejmene));
  EXPECT_LE(mov["delka"].get<int>(), static_cast<int>(nejvice));
  EXPECT_EQ(mov["zacatek"], start);
  const auto meta = precti(slozka / "metadata.json");
  EXPECT_EQ(klice(meta), (std::vector<std::string>{"created_at", "duration_seconds", "status", "zdroj"}));
  EXPECT_EQ(meta["status"], "completed");
  EXPECT_EQ(meta["created_at"], start);
  EXPECT_EQ(meta["duration_seconds"], mov["delka"]);
  EXPECT_EQ(meta["zdroj"], "zrm-tyrka");
  EXPECT_EQ(sousede_.zadosti(),
            (std::vector<test::FalesniSousede::Zadost>{{slozka, true}}));

  // Nothing more runs: a stop of an idle recorder changes nothing.
  EXPECT_FALSE(n.zastav());
  EXPECT_EQ(sousede_.zadosti().size(), 1u);
}

TEST_F(NahravacTest, DruheZastaveniBehemZastavovaniDostaneStejnyVysledekANicNeopakuje) {
  auto& n = nahravac();
  std::vector<Krok> kroky;
  std::future<std::optional<fs::path>> druhe;
  n.poKroku = [&](Krok k) {
    kroky.push_back(k);
    if (k == Krok::stopyDokonceny) {
      druhe = std::async(std::launch::async, [&n] { return n.zastav(); });
      // The first stop goes on only once the second call waits for it.
      EXPECT_TRUE(test::pockejNa([&n] { return n.cekajiNaZastaveni() == 1; }, 60s));
    }
  };
  n.spust(Nahravac::Rezim::schuzka);
  const auto slozka = n.slozka();
  pockejNaZvuk(300ms);

  const auto prvni = n.zastav();
  ASSERT_TRUE(druhe.valid());
  EXPECT_EQ(druhe.get(), prvni);
  EXPECT_EQ(prvni, slozka);
  // One stop's steps, each once; one queue entry.
  EXPECT_EQ(kroky, (std::vector<Krok>{Krok::streamZastaven, Krok::mikrofonZastaven, Krok::zivyDokoncen,
                                      Krok::necinny, Krok::stopyDokonceny, Krok::smichano, Krok::metadata,
                                      Krok::zarazeno}));
  EXPECT_EQ(sousede_.zadosti().size(), 1u);
}

TEST_F(NahravacTest, BezFilmuSchuzkyNeniMovJsonAMikrofonKrmiJenZivyPrepis) {
  auto& n = nahravac();
  n.spust(Nahravac::Rezim::schuzka);
  EXPECT_FALSE(n.movSchuzky());
  auto zivy = test::FalesniSousede::zivy(n);
  ASSERT_TRUE(zivy);
  for (int i = 0; i < 20; ++i) zarizeni_.posli(blokMikrofonu(960, 0.3f));
  ASSERT_TRUE(test::pockejNa([&] {
    const auto z = zivy->zaznam();
    return z.vzorku[0] > 0 && z.vzorku[1] > 0;
  }, 60s));
  const auto slozka = n.zastav();
  ASSERT_TRUE(slozka);
  EXPECT_FALSE(fs::exists(*slozka / "schuzka.mov"));
  EXPECT_FALSE(fs::exists(*slozka / "mov.json"));
  const auto z = zivy->zaznam();
  EXPECT_TRUE(z.dokonceno);
  EXPECT_GT(z.vzorku[0], 0);  // the microphone
  EXPECT_GT(z.vzorku[1], 0);  // the computer's sound
  EXPECT_EQ(zivy->cil(), *slozka / "prepis-zivy.md");
  // What the live delivery is started with.
  EXPECT_EQ(zivy->zacatek().typ, "schuzka");
  EXPECT_EQ(zivy->zacatek().recId, slozka->filename().string());
  EXPECT_EQ(zivy->zacatek().nazevSoubor, *slozka / "nazev.txt");
  EXPECT_EQ(zivy->zacatek().nahravka, *slozka);
}

TEST_F(NahravacTest, ZiveCisteniDostaneObeStopyAPoStopceDokonciMistoFrontyCisteni) {
  Nahravac::Zavislosti z = zavislosti();
  z = sousede_.zapojSCistenimZive(std::move(z));
  auto& n = nahravac(std::move(z));
  n.spust(Nahravac::Rezim::schuzka);
  ASSERT_EQ(sousede_.cisteni().size(), 1u);
  const auto cisteni = sousede_.cisteni()[0];
  for (int i = 0; i < 20; ++i) zarizeni_.posli(blokMikrofonu(960, 0.3f));
  ASSERT_TRUE(test::pockejNa([&] {
    const auto c = cisteni->zaznam();
    return c.vzorku[0] > 0 && c.bloku[1] > 0;
  }, 10s));
  const auto slozka = n.zastav();
  ASSERT_TRUE(slozka);
  const auto c = cisteni->zaznam();
  EXPECT_EQ(c.dokonceno, slozka);
  EXPECT_TRUE(c.metadataPriDokonceni);  // the finish comes after the stop's own records
  EXPECT_FALSE(c.zruseno);
  EXPECT_TRUE(sousede_.zadosti().empty());  // the live cleaning hands the meeting on when it has no result

  // A video gets no live cleaning; the next meeting gets its own.
  n.spust(Nahravac::Rezim::video);
  (void)n.zastav();
  EXPECT_EQ(sousede_.cisteni().size(), 1u);
}

TEST_F(NahravacTest, FilmSchuzkyHotovyOhlasiNaHlavnimVlaknu) {
  nastav("novaCestaSchuzek", true);
  RucniHodiny hodiny;  // 3 s of recorded length without waiting for them
  auto z = zavislosti();
  z.hodiny.datum = [&] { return hodiny.datum(); };
  std::promise<fs::path> hotovo;
  z.movHotov = [&](const ZaznamNahravky& s) {
    EXPECT_TRUE(sys::jsemNaHlavnimVlakne());
    hotovo.set_value(s.cesta);
  };
  auto& n = nahravac(std::move(z));
  n.spust(Nahravac::Rezim::schuzka);
  pockejNaZvuk(300ms);
  hodiny.posun(3s);
  n.zvysSpicku(0.3f);
  const auto slozka = n.zastav();
  ASSERT_TRUE(slozka);
  auto f = hotovo.get_future();
  ASSERT_EQ(f.wait_for(5s), std::future_status::ready);
  EXPECT_EQ(f.get(), *slozka);
}

TEST_F(NahravacTest, ZaznamSchuzkyKteryNejdeZapsatSeZaloguje) {
  test::LogZachyt log;
  auto& n = nahravac();
  n.poKroku = [&](Krok k) {
    if (k == Krok::smichano) fs::remove_all(*n.slozka());  // the folder went away under the stop
  };
  n.spust(Nahravac::Rezim::schuzka);
  const auto slozka = *n.slozka();
  pockejNaZvuk(300ms);
  EXPECT_EQ(n.zastav(), slozka);
  EXPECT_FALSE(n.uklada());
  const auto radky = log.radky();
  const std::string ocekavany = "schůzka " + slozka.filename().string() + ": metadata.json nejde zapsat (";
  EXPECT_TRUE(std::any_of(radky.begin(), radky.end(), [&](const std::string& r) { return r.starts_with(ocekavany); }));
  EXPECT_EQ(sousede_.zadosti().size(), 1u);  // the queue is still fed
}

TEST_F(NahravacTest, VideoJdeDoZapisovaceVideaASvouSlozkou) {
  zdroje_.nastavDispleje({test::FalesneZdroje::displej(1, 320, 240)});
  sys::UlozisteNastaveni::sdilene().nastav("aktivniOrg", std::string("org-3"));
  auto& n = nahravac();
  n.spust(Nahravac::Rezim::video);
  ASSERT_EQ(n.rezim(), Nahravac::Rezim::video);
  const auto film = *n.slozka();
  EXPECT_EQ(film.parent_path(), koren() / "videa");
  EXPECT_EQ(film.extension(), ".mov");
  EXPECT_EQ(test::FalesniSousede::zivy(n)->cil(), fs::path(film.string() + ".prepis-zivy.md"));
  EXPECT_EQ(test::FalesniSousede::zivy(n)->zacatek().typ, "video");
  EXPECT_EQ(test::FalesniSousede::zivy(n)->zacatek().recId, film.stem().string());
  EXPECT_EQ(test::FalesniSousede::zivy(n)->zacatek().nazevSoubor, fs::path(film.string() + ".nazev"));
  pockejNaZvuk(1500ms);
  EXPECT_EQ(n.zastav(), film);
  EXPECT_GT(delka(film), 1.0);
  EXPECT_TRUE(fs::exists(film.string() + ".hotovo"));
  std::ifstream org(film.string() + ".org");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(org), {}), "org-3");
  EXPECT_TRUE(n.samostatneCasti().empty());
  EXPECT_TRUE(sousede_.zadosti().empty());  // a video's audio is queued by the application
}

// The weak-microphone rescue of a video raises the built-in microphone's volume; the stop puts the user's back.
TEST_F(NahravacTest, ZesilenyMikrofonVideaSeVZastaveniVrati) {
  zdroje_.nastavDispleje({test::FalesneZdroje::displej(1, 320, 240)});
  test::FalesnaZarizeni zarizeni{{test::vstup("usb-mikrofon", DruhVstupu::usb), test::vstup("vestaveny", DruhVstupu::vestaveny)},
                                 "usb-mikrofon"};
  zarizeni.nastavHlasitostTestu("vestaveny", 0.4f);
  ZesileniMikrofonu zesileni{zarizeni};
  auto z = zavislosti();
  z.zarizeni = &zarizeni;
  z.mic->zesileni = &zesileni;
  auto& n = nahravac(std::move(z));
  n.spust(Nahravac::Rezim::video);
  std::promise<std::pair<bool, bool>> zachrana;
  n.zachranMikrofon([&](std::pair<bool, bool> v) { zachrana.set_value(v); });
  EXPECT_EQ(zachrana.get_future().get(), std::make_pair(false, true));
  EXPECT_FLOAT_EQ(zarizeni.hlasitostTestu("vestaveny"), ZesileniMikrofonu::kNejmene);
  ASSERT_TRUE(n.zastav());
  EXPECT_FLOAT_EQ(zarizeni.hlasitostTestu("vestaveny"), 0.4f);
}

// ---- pauses -----------------------------------------------------------------------------------------------

TEST_F(NahravacTest, PauzaChybiVeStopeAVDelce) {
  nastav("novaCestaSchuzek", true);
  auto& n = nahravac();
  using Cas = std::chrono::steady_clock;
  auto sekund = [](Cas::duration d) { return std::chrono::duration<double>(d).count(); };
  // The recorded stretches last as long as the machine took between the calls: each is measured from outside
  // (at most) and from inside (at least) the calls that bound it.
  const auto t0 = Cas::now();
  n.spust(Nahravac::Rezim::schuzka);
  const auto t1 = Cas::now();
  // Real time on purpose: the recorded and paused stretches are what the fake capture makes at its real pace.
  std::this_thread::sleep_for(1200ms);  // recording
  const auto t2 = Cas::now();
  n.pozastav();
  const auto t3 = Cas::now();
  EXPECT_TRUE(n.pozastaveno());
  std::this_thread::sleep_for(1000ms);  // paused
  const auto t4 = Cas::now();
  n.pokracuj();
  const auto t5 = Cas::now();
  std::this_thread::sleep_for(1200ms);  // recording again
  const auto t6 = Cas::now();
  const auto slozka = n.zastav();
  const auto t7 = Cas::now();
  ASSERT_TRUE(slozka);
  // About 2.4 s recorded of 3.4 s: the paused second is neither sound nor silence in the track.
  const double nejmene = sekund(t2 - t1) + sekund(t6 - t5), nejvice = sekund(t3 - t0) + sekund(t7 - t4);
  EXPECT_GE(delka(*slozka / "system.m4a"), nejmene - 0.25);
  EXPECT_LE(delka(*slozka / "system.m4a"), nejvice + 0.25);
  const int trvani = precti(*slozka / "metadata.json")["duration_seconds"].get<int>();
  EXPECT_GE(trvani, static_cast<int>(nejmene));
  EXPECT_LE(trvani, static_cast<int>(nejvice));
  EXPECT_EQ(precti(*slozka / "mov.json")["delka"], trvani);
}

TEST_F(NahravacTest, CasovaOsaPauz) {
  RucniHodiny hodiny;
  auto z = zavislosti();
  z.hodiny.datum = [&] { return hodiny.datum(); };
  z.hodiny.host = [&] { return hodiny.host(); };
  z.mic->hodiny = {[&] { return hodiny.host(); }, [&] { return hodiny.datum(); }};
  auto& n = nahravac(std::move(z));
  const auto host = [&] { return hodiny.host().time_since_epoch(); };

  n.spust(Nahravac::Rezim::schuzka);
  hodiny.posun(30s);
  EXPECT_EQ(n.delka(), 30);
  n.pozastav();
  const auto pauza1 = host();
  EXPECT_TRUE(n.pauzy().zahazovat);
  EXPECT_EQ(n.pauzy().pauzaHost, pauza1);
  hodiny.posun(10s);
  EXPECT_EQ(n.delka(), 30);  // constant while paused
  n.pozastav();              // a second pause request changes nothing
  n.pokracuj();
  EXPECT_FALSE(n.pauzy().zahazovat);
  EXPECT_EQ(n.pauzy().posun, 10s);
  EXPECT_EQ(n.pauzy().pokracovanoOd, host());
  hodiny.posun(20s);
  EXPECT_EQ(n.delka(), 50);
  n.pozastav();
  hodiny.posun(5s);
  n.pokracuj();
  n.pokracuj();  // not paused: nothing
  const auto pokracovano = host();
  hodiny.posun(4500ms);
  const auto p = n.pauzy();
  EXPECT_EQ(p.posun, 15s);  // the sum of both pauses
  EXPECT_EQ(p.pokracovanoOd, pokracovano);
  EXPECT_DOUBLE_EQ(n.pauzaCelkem(), 15.0);
  EXPECT_EQ(n.delka(), 54);  // 69.5 s − 15 s, truncated

  // A pause still running at the stop counts as a pause.
  n.pozastav();
  hodiny.posun(7s);
  const auto slozka = n.zastav();
  ASSERT_TRUE(slozka);
  const auto meta = precti(*slozka / "metadata.json");
  EXPECT_EQ(meta["duration_seconds"], 54);
  EXPECT_EQ(meta["created_at"], Nahravac::iso8601(hodiny.datum0));
  EXPECT_DOUBLE_EQ(n.pauzaCelkem(), 22.0);
  EXPECT_FALSE(n.pozastaveno());
}

struct PripadPosunu {
  const char* popis;
  int64_t posun_ms, pokracovanoOd_ms, cas_ms;
  std::optional<int64_t> vysledek_ms;
};

void PrintTo(const PripadPosunu& p, std::ostream* os) { *os << p.popis; }

class PosunPauzy : public ::testing::TestWithParam<PripadPosunu> {};

TEST_P(PosunPauzy, CasVzorku) {
  const auto& p = GetParam();
  PauzyVzorku pauzy;
  pauzy.posun = std::chrono::milliseconds(p.posun_ms);
  pauzy.pokracovanoOd = std::chrono::milliseconds(p.pokracovanoOd_ms);
  const auto cas = pauzy.bezPauzy(std::chrono::milliseconds(p.cas_ms));
  if (p.vysledek_ms) {
    ASSERT_TRUE(cas) << p.popis;
    EXPECT_EQ(*cas, std::chrono::milliseconds(*p.vysledek_ms)) << p.popis;
  } else {
    EXPECT_FALSE(cas) << p.popis;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Tabulka, PosunPauzy,
    ::testing::Values(PripadPosunu{"bez pauzy beze změny", 0, 0, 5000, 5000},
                      PripadPosunu{"po pokračování posunuto", 10000, 40000, 41000, 31000},
                      PripadPosunu{"přesně v okamžiku pokračování", 10000, 40000, 40000, 30000},
                      PripadPosunu{"zachyceno před pokračováním zahozeno", 10000, 40000, 39990, std::nullopt},
                      PripadPosunu{"dvě pauzy sečtené", 15000, 65000, 70000, 55000}));

TEST(PauzyVzorkuTest, DvePauzySectePosun) {
  PauzyVzorku p;
  p.pozastav(30s);
  EXPECT_TRUE(p.zahazovat);
  p.pokracuj(40s);
  p.pozastav(60s);
  p.pokracuj(65s);
  EXPECT_FALSE(p.zahazovat);
  EXPECT_EQ(p.posun, 15s);
  EXPECT_EQ(p.pokracovanoOd, 65s);
}

// ---- folder names -----------------------------------------------------------------------------------------

TEST_F(NahravacTest, DveSchuzkyVeStejneSekundeNesdilejiSlozku) {
  RucniHodiny hodiny;
  std::vector<std::chrono::nanoseconds> cekani;
  auto z = zavislosti();
  z.hodiny.datum = [&] { return hodiny.datum(); };
  z.hodiny.spi = [&](std::chrono::nanoseconds t) {
    cekani.push_back(t);
    hodiny.posun(t);
  };
  auto& n = nahravac(std::move(z));

  // A folder of this second exists already (another meeting, or another instance of the program).
  const auto obsazena = schuzky() / casovaZnacka(hodiny.datum());
  fs::create_directories(obsazena);
  std::ofstream(obsazena / "mic.m4a") << "cizí";

  n.spust(Nahravac::Rezim::schuzka);
  const auto prvni = *n.slozka();
  n.zastav();
  n.spust(Nahravac::Rezim::schuzka);  // still the same second on this clock
  const auto druha = *n.slozka();
  n.zastav();

  EXPECT_NE(prvni, obsazena);
  EXPECT_NE(druha, prvni);
  EXPECT_NE(druha, obsazena);
  EXPECT_EQ(cekani.size(), 2u);
  for (auto t : cekani) EXPECT_LE(t, 1100ms);
  // The other meeting's folder is left as it was.
  EXPECT_EQ(obsah(obsazena), std::vector<fs::path>{obsazena / "mic.m4a"});
  // The names still are time stamps: the crash recovery and the service read them as such.
  EXPECT_TRUE(DokonceniPrerusenych::mladaSlozka(druha.filename().string(), hodiny.datum()));
}

// ---- failed starts ----------------------------------------------------------------------------------------

struct PripadSelhani {
  const char* popis;
  bool streamSelze;
  bool mikrofonSelze;
};

void PrintTo(const PripadSelhani& p, std::ostream* os) { *os << p.popis; }

class NeuspesnyStart : public NahravacTest, public ::testing::WithParamInterface<PripadSelhani> {};

TEST_P(NeuspesnyStart, NicNenechaBezet) {
  const auto& p = GetParam();
  nastav("novaCestaSchuzek", true);
  if (p.streamSelze) zdroje_.selzeSpusteni(1, "nejde nahrávat obrazovku");
  if (p.mikrofonSelze) zarizeni_.nejdeSpustit("usb-mikrofon");
  auto& n = nahravac();
  std::shared_ptr<test::FalesnyZivyPrepis> zivy;
  zdroje_.priSpusteni([&](const test::FalesneZdroje::Spusteni&) {
    if (!zivy) zivy = test::FalesniSousede::zivy(n);
  });

  EXPECT_ANY_THROW(n.spust(Nahravac::Rezim::schuzka)) << p.popis;
  EXPECT_FALSE(n.rezim());
  EXPECT_FALSE(n.uklada());
  EXPECT_FALSE(n.movSchuzky());
  EXPECT_FALSE(n.zivy());
  EXPECT_TRUE(obsah(schuzky()).empty()) << p.popis;  // no folder left behind
  EXPECT_EQ(zdroje_.bezicich(), 0);                  // the capture is not left running
  ASSERT_TRUE(zivy);
  EXPECT_TRUE(zivy->zaznam().dokonceno);             // its end also ended the live delivery
  EXPECT_FALSE(n.zastav());

  // The recorder is usable again afterwards.
  if (p.streamSelze) {
    n.spust(Nahravac::Rezim::schuzka);
    EXPECT_TRUE(n.zastav());
  }
}

INSTANTIATE_TEST_SUITE_P(Tabulka, NeuspesnyStart,
                         ::testing::Values(PripadSelhani{"zachytávání se nespustí", true, false},
                                           PripadSelhani{"mikrofon se nespustí", false, true}));

// Less than 3 GB free: a screen video does not start at all (the disk watch would stop it within seconds and
// leave a recording too short to keep); nothing is created, and what lies in the folder stays. A meeting
// needs little and starts.
TEST_F(NahravacTest, MaloMistaVideoNespustiSchuzkaAno) {
  auto z = zavislosti();
  std::uintmax_t volne = 2'999'999'999;
  z.volneMisto = [&](const fs::path&) { return std::optional(volne); };
  auto& n = nahravac(std::move(z));
  fs::create_directories(koren() / "videa");
  const auto stare = koren() / "videa" / "2026-01-01_10-00-00.mov";
  std::ofstream(stare) << "film";
  try {
    n.spust(Nahravac::Rezim::video);
    FAIL() << "video se spustilo";
  } catch (const ChybaNahravani& e) {
    EXPECT_EQ(std::string(e.what()), "Na disku zbývá méně než 3 GB, video proto nespouštím. Uvolni místo na disku a "
                                     "zkus to znovu (schůzku nahrát jde, zabere málo místa).");
  }
  EXPECT_FALSE(n.rezim());
  EXPECT_EQ(obsah(koren() / "videa"), std::vector<fs::path>{stare});
  EXPECT_EQ(zdroje_.bezicich(), 0);

  n.spust(Nahravac::Rezim::schuzka);
  EXPECT_TRUE(n.zastav());
  volne = 3'000'000'000;
  n.spust(Nahravac::Rezim::video);
  EXPECT_TRUE(n.zastav());
}

// ---- stream errors ----------------------------------------------------------------------------------------

// A stream error that arrives while the recorder is being destroyed (here: from the clock the stop reads)
// must find the error queue still there.
TEST_F(NahravacTest, ChybaStreamuBehemRuseniNespadne) {
  auto z = zavislosti();
  std::atomic<bool> rusim{false};
  std::atomic<Nahravac*> ja{nullptr};
  std::atomic<int> chyb{0};
  z.hodiny.datum = [&] {
    if (rusim.load() && ja.load() && chyb.fetch_add(1) == 0) ja.load()->naChybuStreamu("zvuk: server zmizel");
    return std::chrono::system_clock::now();
  };
  std::atomic<int> pryc{0};
  z.pryc = [&](const std::string&) { ++pryc; };
  auto n = std::make_unique<Nahravac>(std::move(z));
  n->spust(Nahravac::Rezim::schuzka);
  const auto slozka = *n->slozka();
  pockejNaZvuk(300ms);
  ja = n.get();
  rusim = true;
  n.reset();  // stops the meeting; the error reached a released queue here before
  EXPECT_GE(chyb.load(), 1);
  EXPECT_EQ(pryc.load(), 0);  // a recorder that goes away reconnects nothing and reports nothing
  EXPECT_EQ(precti(slozka / "metadata.json")["status"], "completed");
}

// Pause and resume on the main thread never wait for the microphone: here its reconnection blocks until
// the test lets it go, which it does only after pokracuj() has returned.
TEST_F(NahravacTest, PokracovaniNecekaNaPripojeniMikrofonu) {
  auto& n = nahravac();
  n.spust(Nahravac::Rezim::schuzka);
  n.pozastav();
  EXPECT_TRUE(n.pozastaveno());
  auto pustit = std::make_shared<std::promise<void>>();
  std::shared_future<void> uvolneni = pustit->get_future().share();
  std::atomic<int> pripojovani{0};
  std::atomic<bool> cekaniVyprselo{false};
  zarizeni_.nastavPredSpustenim([&, uvolneni] {
    ++pripojovani;
    // A caller that waited for this would hold the test until the limit runs out.
    if (uvolneni.wait_for(20s) != std::future_status::ready) cekaniVyprselo = true;
  });
  n.pokracuj();
  EXPECT_FALSE(n.pozastaveno());  // published before the call returns
  pustit->set_value();
  ASSERT_TRUE(test::pockejNa([&] { return pripojovani.load() >= 1; }));
  EXPECT_FALSE(cekaniVyprselo.load()) << "pokracuj() waited for the microphone's reconnection";
  zarizeni_.nastavPredSpustenim({});
  std::promise<std::pair<bool, bool>> zachrana;
  n.zachranMikrofon([&](std::pair<bool, bool> v) { zachrana.set_value(v); });
  zachrana.get_future().get();
  EXPECT_TRUE(n.zastav());
}

TEST_F(NahravacTest, ChybaStreamuSePripojiZnovuASchuzkaBeziDal) {
  std::atomic<int> obnoveno{0};
  std::atomic<int> pryc{0};
  auto z = zavislosti();
  z.obnoveno = [&] {
    EXPECT_TRUE(sys::jsemNaHlavnimVlakne());
    ++obnoveno;
  };
  z.pryc = [&](const std::string&) { ++pryc; };
  auto& n = nahravac(std::move(z));
  const auto predStartem = std::chrono::steady_clock::now();
  n.spust(Nahravac::Rezim::schuzka);
  const auto poStartu = std::chrono::steady_clock::now();
  pockejNaZvuk(700ms);  // some sound of the first stream
  zdroje_.vyvolejChybu("zvuk: server zmizel");
  ASSERT_TRUE(test::pockejNa([&] { return obnoveno.load() == 1; }));
  EXPECT_EQ(n.rezim(), Nahravac::Rezim::schuzka);
  EXPECT_EQ(n.obnovy(), 1);
  pockejNaZvuk(700ms);  // some sound of the new stream
  const auto predStopem = std::chrono::steady_clock::now();
  const auto slozka = n.zastav();
  const auto poStopu = std::chrono::steady_clock::now();
  ASSERT_TRUE(slozka);
  EXPECT_EQ(pryc.load(), 0);
  // The samples of the new stream went on into the same file; the reconnection's gap is silence: the track
  // lasts as long as the meeting did (about 1.4 s, more on a busy machine).
  const double d = delka(*slozka / "system.m4a");
  EXPECT_GE(d, std::chrono::duration<double>(predStopem - poStartu).count() - 0.35);
  EXPECT_LE(d, std::chrono::duration<double>(poStopu - predStartem).count() + 0.35);
}

TEST_F(NahravacTest, NeuspesnaObnovaZastaviSchuzkuAUlozi) {
  std::promise<std::string> text;
  std::atomic<int> obnoveno{0};
  auto z = zavislosti();
  z.pryc = [&](const std::string& t) {
    EXPECT_TRUE(sys::jsemNaHlavnimVlakne());
    text.set_value(t);
  };
  z.obnoveno = [&] { ++obnoveno; };
  auto& n = nahravac(std::move(z));
  const auto predStartem = std::chrono::steady_clock::now();
  n.spust(Nahravac::Rezim::schuzka);
  const auto poStartu = std::chrono::steady_clock::now();
  const auto slozka = *n.slozka();
  pockejNaZvuk(700ms);  // some sound before the stream fails
  zdroje_.selzeSpusteni(1000);
  const auto predChybou = std::chrono::steady_clock::now();
  zdroje_.vyvolejChybu("zvuk: záznam „zvuk počítače“ skončil: Connection terminated");
  auto f = text.get_future();
  ASSERT_EQ(f.wait_for(10s), std::future_status::ready);
  const auto poZastaveni = std::chrono::steady_clock::now();
  const std::string t = f.get();
  // The cause in Czech; the sound server's own words are the log's.
  EXPECT_EQ(t, "Zvukový server se odpojil (nejspíš se restartoval). Nahrávání se nepodařilo obnovit.\n\nCo se stihlo "
               "nahrát, je uložené.");
  EXPECT_EQ(obnoveno.load(), 0);
  EXPECT_FALSE(n.rezim());
  EXPECT_FALSE(n.uklada());
  // What was recorded is kept and finished: about 0.7 s, more on a busy machine.
  const double d = delka(slozka / "system.m4a");
  EXPECT_GE(d, std::chrono::duration<double>(predChybou - poStartu).count() - 0.3);
  EXPECT_LE(d, std::chrono::duration<double>(poZastaveni - predStartem).count() + 0.3);
  EXPECT_EQ(precti(slozka / "metadata.json")["status"], "completed");
  EXPECT_EQ(sousede_.zadosti().size(), 1u);
}

// With the application's stop plugged in, a failed reconnection does not stop the recording behind the
// application's back: it asks, on the main thread, for the stop of exactly that recording, with the reason.
TEST_F(NahravacTest, NeuspesnaObnovaZadaAplikaciOZastaveni) {
  std::promise<std::pair<uint64_t, std::string>> zadost;
  std::atomic<int> pryc{0};
  auto z = zavislosti();
  z.zastavit = [&](uint64_t nahravka, const std::string& duvod) {
    EXPECT_TRUE(sys::jsemNaHlavnimVlakne());
    zadost.set_value({nahravka, duvod});
  };
  z.pryc = [&](const std::string&) { ++pryc; };
  auto& n = nahravac(std::move(z));
  n.spust(Nahravac::Rezim::schuzka);
  const uint64_t nahravka = n.nahravka();
  pockejNaZvuk(700ms);
  zdroje_.selzeSpusteni(1000);
  zdroje_.vyvolejChybu("zvuk: server zmizel");
  auto f = zadost.get_future();
  ASSERT_EQ(f.wait_for(10s), std::future_status::ready);
  const auto [kdo, duvod] = f.get();
  EXPECT_EQ(kdo, nahravka);
  // In Czech: the sound layer's own words are the log's.
  EXPECT_EQ(duvod, "Zvukový server ohlásil chybu. Nahrávání se nepodařilo obnovit.");
  EXPECT_EQ(n.rezim(), Nahravac::Rezim::schuzka);  // still recording: the application stops it
  EXPECT_TRUE(n.zastav());
  EXPECT_EQ(pryc.load(), 0);
}

// ---- a full disk ------------------------------------------------------------------------------------------

// A track read whole by the ffmpeg tool: its samples (48 kHz mono float) and what the decoder complained
// about (nothing for a track that ends on a whole frame).
struct CteniNastrojem {
  std::vector<float> vzorky;
  std::string chyby;
};
CteniNastrojem prectiNastrojem(const fs::path& soubor, int stopa = 0) {
  const auto v = test::spustPrikazSKodem({"ffmpeg", "-nostdin", "-v", "error", "-i", soubor.string(), "-map",
                                          "0:a:" + std::to_string(stopa), "-f", "f32le", "-ac", "1", "-ar", "48000",
                                          "-"});
  CteniNastrojem c;
  c.chyby = v.chyby + (v.kod != 0 ? "status " + std::to_string(v.kod) : "");
  c.vzorky.resize(v.vystup.size() / sizeof(float));
  std::memcpy(c.vzorky.data(), v.vystup.data(), c.vzorky.size() * sizeof(float));
  return c;
}

double rms(const std::vector<float>& v, double od_s, double do_s) {
  const auto a = static_cast<size_t>(od_s * 48000), b = std::min(v.size(), static_cast<size_t>(do_s * 48000));
  if (b <= a) return 0;
  double s = 0;
  for (size_t i = a; i < b; ++i) s += double(v[i]) * v[i];
  return std::sqrt(s / double(b - a));
}

// The disk fills while a meeting records (nothing frees it): the recording stops at once with one report,
// and thanks to the room it kept at its start, every track and the movie end on a whole frame, the meeting
// has its records, and the sound from before the disk filled is all there. On a disk full from the start a
// meeting does not start; with room again the next one records.
TEST_F(NahravacTest, PlnyDiskZastaviNahravaniSeZpravouAZachovaCoSeNahralo) {
  const auto disk = test::vlastniMalyDisk(8 * 1024 * 1024);
  if (!disk) return;
  nastav("novaCestaSchuzek", true);
  std::mutex m;
  std::vector<std::string> zpravy;
  std::promise<void> zastaveno;
  std::vector<SelhaniStopy> selhani;
  auto z = zavislosti();
  z.koren = *disk / "zrm-nahravky";
  z.pryc = [&](const std::string& t) {
    std::lock_guard l(m);
    zpravy.push_back(t);
    if (zpravy.size() == 1) zastaveno.set_value();
  };
  z.stopaSelhala = [&](const SelhaniStopy& s) {
    std::lock_guard l(m);
    selhani.push_back(s);
  };
  auto& n = nahravac(std::move(z));
  const fs::path schuzky = *disk / "zrm-nahravky" / "schuzky";

  // No room at all: the start fails with a clear message and leaves nothing behind.
  test::zaplnitAz(*disk, 0);
  try {
    n.spust(Nahravac::Rezim::schuzka);
    ADD_FAILURE() << "started on a full disk";
  } catch (const ChybaNahravani& e) {
    EXPECT_NE(std::string(e.what()).find("Na disku není místo"), std::string::npos) << e.what();
  }
  EXPECT_FALSE(n.rezim());
  EXPECT_TRUE(obsah(schuzky).empty());
  fs::remove(*disk / ".vypln");

  // The microphone speaks a 660 Hz tone in 20 ms blocks, the computer plays its 440 Hz one.
  test::FalesneVlakno mikrofon;
  int64_t poloha = 0;
  mikrofon.spust(20ms, [&] {
    std::vector<float> v(960);
    for (auto& x : v) x = 0.3f * float(std::sin(2 * M_PI * 660.0 * double(poloha++) / 48000.0));
    zarizeni_.posli(media::ZvukovyBlok::monoFloat(v, 48000, std::chrono::steady_clock::now().time_since_epoch()));
    return true;
  });
  n.spust(Nahravac::Rezim::schuzka);
  const auto slozka = *n.slozka();
  EXPECT_TRUE(fs::exists(slozkaSchuzky::rezerva(slozka)));
  // A few seconds of sound reach the files, then the disk fills up to its last 64 kB, which the meeting itself
  // uses up within seconds.
  ASSERT_TRUE(test::pockejNa([&] { return delka(slozka / "system.m4a") >= 3.0 && delka(slozka / "mic.m4a") >= 3.0; },
                             60s));
  const double predZaplnenim = std::chrono::duration<double>(std::chrono::system_clock::now() - n.start()).count();
  test::zaplnitAz(*disk, 64 * 1024);
  auto f = zastaveno.get_future();
  ASSERT_EQ(f.wait_for(60s), std::future_status::ready) << "the recording went on with a full disk";
  ASSERT_TRUE(test::pockejNa([&] { return !n.uklada(); }, 60s));
  mikrofon.zastav();
  EXPECT_FALSE(n.rezim());
  {
    std::lock_guard l(m);
    ASSERT_EQ(zpravy.size(), 1u) << ::testing::PrintToString(zpravy);
    EXPECT_NE(zpravy[0].find("Na disku došlo místo"), std::string::npos) << zpravy[0];
    EXPECT_TRUE(zpravy[0].find("system.m4a") != std::string::npos || zpravy[0].find("mic.m4a") != std::string::npos ||
                zpravy[0].find("schuzka.mov") != std::string::npos)
        << "the report names the file: " << zpravy[0];
    EXPECT_NE(zpravy[0].find(Nahravac::kUlozeno), std::string::npos) << zpravy[0];
    ASSERT_FALSE(selhani.empty());
    EXPECT_TRUE(selhani.front().plnyDisk);
  }

  // The disk is still full, the reserve is gone, and the meeting has its records.
  EXPECT_TRUE(fs::exists(*disk / ".vypln"));
  EXPECT_FALSE(fs::exists(slozkaSchuzky::rezerva(slozka)));
  const auto metadata = precti(slozka / "metadata.json");
  EXPECT_EQ(metadata["status"], "completed") << metadata.dump();
  EXPECT_GE(metadata["duration_seconds"].get<int>(), static_cast<int>(predZaplnenim) - 1) << metadata.dump();
  EXPECT_EQ(precti(slozka / "mov.json")["stav"], "ok");
  // Every track decodes to its end without a complaint and holds the sound from before the disk filled.
  struct Stopa {
    const char* soubor;
    int index;
  };
  for (const auto& [soubor, index] : {Stopa{"system.m4a", 0}, Stopa{"mic.m4a", 0}, Stopa{"schuzka.mov", 0},
                                      Stopa{"schuzka.mov", 1}}) {
    SCOPED_TRACE(std::string(soubor) + " " + std::to_string(index));
    const auto c = prectiNastrojem(slozka / soubor, index);
    EXPECT_EQ(c.chyby, "");
    const double sekund = double(c.vzorky.size()) / 48000;
    EXPECT_GE(sekund, predZaplnenim - 1.0);
    for (double t = 1.0; t + 1.0 <= predZaplnenim - 1.0; t += 1.0) EXPECT_GT(rms(c.vzorky, t, t + 1.0), 0.1) << t;
  }

  // The program goes on: with room again the next meeting records.
  fs::remove(*disk / ".vypln");
  n.spust(Nahravac::Rezim::schuzka);
  const auto dalsi = *n.slozka();
  ASSERT_TRUE(test::pockejNa([&] { return delka(dalsi / "system.m4a") >= 1.0; }, 60s));
  EXPECT_TRUE(n.zastav());
  EXPECT_FALSE(fs::exists(slozkaSchuzky::rezerva(dalsi)));
  EXPECT_EQ(precti(dalsi / "metadata.json")["status"], "completed");
}

// A screen video on a disk that fills: the same room kept at its start lets the movie end whole, with its
// finished marker, and the video stops with one report.
TEST_F(NahravacTest, PlnyDiskBehemVideaNechaCelyFilm) {
  const auto disk = test::vlastniMalyDisk(32 * 1024 * 1024);
  if (!disk) return;
  zdroje_.nastavDispleje({test::FalesneZdroje::displej(1, 320, 240)});
  std::mutex m;
  std::vector<std::string> zpravy;
  std::promise<void> zastaveno;
  auto z = zavislosti();
  z.koren = *disk / "zrm-nahravky";
  // The 3 GB a video starts with is the disk watch's rule, not what this test is about.
  z.volneMisto = [](const fs::path&) { return std::optional<std::uintmax_t>(Nahravac::kMistoNaVideo_B); };
  z.pryc = [&](const std::string& t) {
    std::lock_guard l(m);
    zpravy.push_back(t);
    if (zpravy.size() == 1) zastaveno.set_value();
  };
  auto& n = nahravac(std::move(z));
  n.spust(Nahravac::Rezim::video);
  const auto film = *n.slozka();
  EXPECT_TRUE(fs::exists(slozkaSchuzky::rezervaVidea(film)));
  ASSERT_TRUE(test::pockejNa([&] { return delka(film) >= 3.0; }, 60s));
  const double predZaplnenim = std::chrono::duration<double>(std::chrono::system_clock::now() - n.start()).count();
  test::zaplnitAz(*disk, 64 * 1024);
  auto f = zastaveno.get_future();
  ASSERT_EQ(f.wait_for(60s), std::future_status::ready) << "the video went on with a full disk";
  ASSERT_TRUE(test::pockejNa([&] { return !n.uklada(); }, 60s));
  {
    std::lock_guard l(m);
    ASSERT_EQ(zpravy.size(), 1u) << ::testing::PrintToString(zpravy);
    EXPECT_NE(zpravy[0].find("Na disku došlo místo při zápisu " + film.filename().string()), std::string::npos)
        << zpravy[0];
  }
  EXPECT_TRUE(fs::exists(*disk / ".vypln"));
  EXPECT_FALSE(fs::exists(slozkaSchuzky::rezervaVidea(film)));
  EXPECT_TRUE(fs::exists(film.string() + ".hotovo"));
  EXPECT_TRUE(n.samostatneCasti().empty());
  // The picture and both tracks decode to the end without a complaint, with everything from before the fill.
  // (The null output's own complaints about the variable frame rate's timestamps are not the file's.)
  const auto cteni = test::spustPrikazSKodem({"ffmpeg", "-nostdin", "-v", "error", "-i", film.string(), "-map", "0",
                                              "-f", "null", "-"});
  std::string chybyCteni;
  for (const auto& radek : test::radkyVystupu(cteni.chyby)) {
    if (radek.find("[null @") == std::string::npos && radek.find("Last message repeated") == std::string::npos)
      chybyCteni += radek + "\n";
  }
  EXPECT_EQ(chybyCteni, "");
  EXPECT_EQ(cteni.kod, 0);
  EXPECT_GE(delka(film), predZaplnenim - 2.5);
  for (int stopa : {0, 1}) {
    const auto c = prectiNastrojem(film, stopa);
    EXPECT_EQ(c.chyby, "") << stopa;
    EXPECT_GE(double(c.vzorky.size()) / 48000, predZaplnenim - 2.5) << stopa;
  }
}

// ---- finishing interrupted meetings -----------------------------------------------------------------------

struct PripadObnovy {
  const char* popis;
  std::chrono::seconds stari;       // the folder's time stamp before now (negative: in the future)
  std::string nazev;                // a fixed name instead of the time stamp
  double mic_s = 0, system_s = 0, film_s = 0;  // 0: no such file
  bool metadata = false;            // "metadata.json" exists already
  bool movJson = false;             // "mov.json" exists already
  bool zamceno = false;             // another running recording holds the folder
  bool soubor = false;              // a plain file, not a folder
  bool dokonci = false;             // expected: mixed, recorded, queued
  bool zapiseFilm = false;          // expected: a new "mov.json"
};

void PrintTo(const PripadObnovy& p, std::ostream* os) { *os << p.popis; }

class ObnovaPoPreruseni : public NahravacTest, public ::testing::WithParamInterface<PripadObnovy> {};

TEST_P(ObnovaPoPreruseni, VyberSlozek) {
  const auto& p = GetParam();
  const auto kdy = std::chrono::system_clock::now() - p.stari;
  const std::string nazev = p.nazev.empty() ? casovaZnacka(kdy) : p.nazev;
  const auto slozka = schuzky() / nazev;
  if (p.soubor) {
    fs::create_directories(schuzky());
    std::ofstream(slozka) << "x";
  } else {
    fs::create_directories(slozka);
    if (p.mic_s > 0) ton(slozka / "mic.m4a", p.mic_s, 300);
    if (p.system_s > 0) ton(slozka / "system.m4a", p.system_s, 700);
    if (p.film_s > 0) test::udelejTon(slozka, "schuzka.mov", {.delka_s = p.film_s, .kodek = "aac"});
    if (p.metadata) std::ofstream(slozka / "metadata.json") << R"({"status": "completed"})";
    if (p.movJson) std::ofstream(slozka / "mov.json") << R"({"stav": "selhal"})";
    std::ofstream(slozka / "smichano.m4a") << "kus směsi z doby pádu";
  }
  int cizi = -1;
  if (p.zamceno) {
    cizi = ::open((slozka / ".nahravani.zamek").c_str(), O_RDWR | O_CREAT, 0600);
    ASSERT_EQ(::flock(cizi, LOCK_EX | LOCK_NB), 0);
  }

  std::atomic<int> movHotov{0};
  auto z = zavislosti();
  z.movHotov = [&](const ZaznamNahravky& s) {
    EXPECT_TRUE(sys::jsemNaHlavnimVlakne());
    EXPECT_EQ(s.cesta, slozka);
    ++movHotov;
  };
  auto& n = nahravac(std::move(z));
  n.dokonciPrerusene();
  if (cizi >= 0) ::close(cizi);

  const bool maMeta = fs::exists(slozka / "metadata.json");
  EXPECT_EQ(maMeta, p.dokonci || p.metadata) << p.popis;
  if (p.dokonci) {
    const auto meta = precti(slozka / "metadata.json");
    EXPECT_EQ(klice(meta), (std::vector<std::string>{"created_at", "dokonceno_po_preruseni", "duration_seconds",
                                                       "status", "zdroj"}));
    EXPECT_EQ(meta["dokonceno_po_preruseni"], true);
    // The longer track as the file reads back (an AAC file ends on whole frames).
    EXPECT_EQ(meta["duration_seconds"],
              static_cast<int>(std::max(delka(slozka / "mic.m4a"), delka(slozka / "system.m4a"))));
    EXPECT_EQ(meta["created_at"], Nahravac::iso8601(*casZNazvu(nazev)));
    EXPECT_GT(delka(slozka / "smichano.m4a"), std::max(p.mic_s, p.system_s) - 0.5);  // the partial mix replaced
    EXPECT_EQ(sousede_.zadosti(),
              (std::vector<test::FalesniSousede::Zadost>{{slozka, true}}));
  } else {
    EXPECT_TRUE(sousede_.zadosti().empty()) << p.popis;
    if (!p.soubor) {
      std::ifstream smes(slozka / "smichano.m4a");
      EXPECT_EQ(std::string(std::istreambuf_iterator<char>(smes), {}), "kus směsi z doby pádu") << p.popis;
    }
  }
  if (p.zapiseFilm) {
    const auto mov = precti(slozka / "mov.json");
    EXPECT_EQ(mov["stav"], "ok");
    EXPECT_EQ(mov["delka"], static_cast<int>(delka(slozka / "schuzka.mov")));
    EXPECT_EQ(mov["zacatek"], Nahravac::iso8601(*casZNazvu(nazev)));
    EXPECT_EQ(mov["po_preruseni"], true);
    EXPECT_EQ(mov["bez_prepisu"], std::max(p.mic_s, p.system_s) < 3.0);
    EXPECT_TRUE(test::pockejNa([&] { return movHotov.load() == 1; }));
  } else if (p.movJson) {
    EXPECT_EQ(precti(slozka / "mov.json"), nlohmann::json({{"stav", "selhal"}})) << p.popis;
  } else {
    EXPECT_FALSE(fs::exists(slozka / "mov.json")) << p.popis;
  }
  // No second report (nor one where none is due): the finish posts its reports before it returns.
  ASSERT_TRUE(test::dobehniHlavniVlakno());
  EXPECT_EQ(movHotov.load(), p.zapiseFilm ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(
    Tabulka, ObnovaPoPreruseni,
    ::testing::Values(
        PripadObnovy{.popis = "hodinu stará", .stari = 3600s, .mic_s = 4.2, .system_s = 3.6, .dokonci = true},
        PripadObnovy{.popis = "dva dny stará", .stari = 2 * 86400s, .mic_s = 3.2, .system_s = 4.4, .dokonci = true},
        PripadObnovy{.popis = "z budoucnosti", .stari = -3600s, .mic_s = 4.3, .dokonci = true},
        PripadObnovy{.popis = "čtyři dny stará", .stari = 4 * 86400s, .mic_s = 4.0, .system_s = 4.0},
        PripadObnovy{.popis = "jméno není čas", .nazev = "moje-schuzka", .mic_s = 4.0, .system_s = 4.0},
        PripadObnovy{.popis = "jméno s příponou", .nazev = casovaZnacka(std::chrono::system_clock::now()) + "x",
                     .mic_s = 4.0},
        PripadObnovy{.popis = "metadata už má", .stari = 60s, .mic_s = 4.0, .system_s = 4.0, .metadata = true},
        PripadObnovy{.popis = "stopy kratší než 3 s", .stari = 60s, .mic_s = 2.0, .system_s = 2.5},
        PripadObnovy{.popis = "nahrává ji jiná instance", .stari = 60s, .mic_s = 4.0, .system_s = 4.0,
                     .zamceno = true},
        PripadObnovy{.popis = "soubor, ne složka", .stari = 60s, .soubor = true},
        PripadObnovy{.popis = "film bez stop", .stari = 60s, .mic_s = 1.0, .film_s = 5.3, .zapiseFilm = true},
        PripadObnovy{.popis = "film i stopy", .stari = 60s, .mic_s = 4.3, .system_s = 3.8, .film_s = 4.6,
                     .dokonci = true, .zapiseFilm = true},
        PripadObnovy{.popis = "film kratší než 3 s", .stari = 60s, .mic_s = 1.0, .film_s = 2.0},
        PripadObnovy{.popis = "záznam filmu už má", .stari = 60s, .mic_s = 4.3, .film_s = 5.3, .movJson = true,
                     .dokonci = true}));

TEST_F(NahravacTest, ObnovaSahaJenNaNecinnyNahravac) {
  const auto prerusena = schuzky() / casovaZnacka(std::chrono::system_clock::now() - 600s);
  fs::create_directories(prerusena);
  ton(prerusena / "mic.m4a", 3.5, 440);

  auto& n = nahravac();
  bool behemUkladani = false;
  n.poKroku = [&](Krok k) {
    if (k != Krok::necinny) return;
    // Idle on the outside, but the stop is still saving: the recovery waits for the next launch.
    n.dokonciPrerusene();
    behemUkladani = fs::exists(prerusena / "metadata.json");
  };
  n.spust(Nahravac::Rezim::schuzka);
  n.dokonciPrerusene();
  EXPECT_FALSE(fs::exists(prerusena / "metadata.json"));
  const auto vlastni = *n.slozka();
  EXPECT_FALSE(fs::exists(vlastni / "metadata.json"));
  n.zastav();
  EXPECT_FALSE(behemUkladani);
  EXPECT_FALSE(fs::exists(prerusena / "metadata.json"));

  n.dokonciPrerusene();
  EXPECT_EQ(precti(prerusena / "metadata.json")["dokonceno_po_preruseni"], true);
  EXPECT_FALSE(precti(vlastni / "metadata.json").contains("dokonceno_po_preruseni"));
}

TEST(NahravacPravidla, Iso8601) {
  EXPECT_EQ(Nahravac::iso8601(std::chrono::system_clock::from_time_t(1767603600) + 700ms), "2026-01-05T09:00:00Z");
}

// ---- the owner's steps --------------------------------------------------------------------------------------

// At the shutdown the recorder starts nothing more, is reported running while a recording is still saved, and
// ends its own queues once it is idle.
TEST_F(NahravacTest, VlastnikNicNespustiACekaNaUlozeniNahravky) {
  auto& n = nahravac();
  n.spust(Nahravac::Rezim::schuzka);
  pockejNaZvuk(100ms);
  n.zastavPrijem();
  n.pozadejZastaveni();
  EXPECT_FALSE(n.pockej(std::chrono::steady_clock::now() + 50ms)) << "a running recording counted as ended";
  EXPECT_TRUE(n.rezim().has_value()) << "asking to stop does not cut the recording short";
  ASSERT_TRUE(n.zastav().has_value());
  EXPECT_TRUE(n.pockej(std::chrono::steady_clock::now() + 60s));
  EXPECT_THROW(n.spust(Nahravac::Rezim::schuzka), ChybaNahravani);
  EXPECT_FALSE(n.rezim().has_value());
}

}  // namespace
}  // namespace tyrka
