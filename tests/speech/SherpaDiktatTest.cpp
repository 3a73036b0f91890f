// The run-time library engine: its model download against the fake service (every try and wait
// recorded, nothing slept), its preparation shared and retried, and transcription through a stand-in
// library.

#include "speech/SherpaDiktat.h"

#include "platform/net/Http.h"
#include "platform/speech/FalesnaSherpaOvladani.h"
#include "platform/speech/SherpaShim.h"
#include "platform/sys/Log.h"
#include "speech/ChybaDiktatu.h"
#include "support/DocasnyDomov.h"
#include "support/FakeService.h"
#include "support/Sha256.h"
#include "support/SluzbaDiktatu.h"

#include <gtest/gtest.h>

#include "base/Sluzba.h"

#include <atomic>
#include <fstream>
#include <mutex>
#include <regex>
#include <sstream>
#include <thread>

namespace {

namespace fs = std::filesystem;
using namespace tyrka;
using namespace tyrka::test;

// Runs a SherpaDiktat engine inside a temporary home, with model files coming from a fake HTTP
// service and recognition from a fake shared library. The fixture's volby() ties the engine to
// these fakes, and replaces waiting and the clock with recorded or hand-moved values. Tests
// usually set up the model folder and the service, call priprav(), then compare requests, waits,
// log lines, files on disk and the library's call record. The last test needs no engine and checks
// only the static path, address and thread helpers. The contents below feed both the service and
// the digest table, so an untouched download passes verification.
const std::map<std::string, std::string> kObsah{{"encoder.onnx", "enkodér"},
                                               {"decoder.onnx", "dekodér"},
                                               {"joiner.onnx", "spojka"},
                                               {"tokens.txt", "▁a 0\n▁b 1\n"}};

// The order is part of the expectations: the marker file lists the names in it, and downloads
// follow it, so a failing encoder stops the run before the other three files.
std::vector<SouborModelu> tabulka() {
  std::vector<SouborModelu> t;
  // The names are spelled out because iterating kObsah would give the map's sorted order, with
  // decoder.onnx first.
  for (const char* n : {"encoder.onnx", "decoder.onnx", "joiner.onnx", "tokens.txt"})
    t.push_back({n, sha256Hex(kObsah.at(n))});
  return t;
}

// A file that cannot be opened reads as an empty string, so a missing file shows up as a failed
// comparison and not as an exception.
std::string precti(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

void zapis(const fs::path& p, const std::string& obsah) {
  fs::create_directories(p.parent_path());
  // The stream is a temporary, so the file is flushed and closed by the end of this statement and
  // the engine can read it at once. Existing contents are replaced.
  std::ofstream(p, std::ios::binary) << obsah;
}

class SherpaDiktatTest : public DocasnyDomovFixture {
 protected:
  SherpaDiktatTest() : falesna(TYRKA_FALESNA_SHERPA) {
    // Keeps only the message: everything up to the first space and the last character are cut off.
    // For "12:00 abc\n" the space is at 5 and the size is 10, so 10 - 5 - 2 = 3 characters from
    // index 6 remain, "abc".
    sys::nastavLogSink([this](std::string_view r) {
      std::lock_guard l(logMutex);
      log.emplace_back(r.substr(r.find(' ') + 1, r.size() - r.find(' ') - 2));
    });
    nastavSouboryModelu(sluzba, kObsah);
  }
  // The sink captures this fixture, so it has to be replaced before the log vector and its mutex
  // are destroyed.
  ~SherpaDiktatTest() override { sys::nastavLogSink({}); }

  // The returned options hold a pointer to the fixture's shim and lambdas that capture the
  // fixture, so an engine built from them must not outlive the test. Tests change single fields
  // before constructing the engine.
  SherpaDiktat::Volby volby(fs::path knihovny = TYRKA_FALESNA_SHERPA) {
    SherpaDiktat::Volby v;
    v.slozkaKnihoven = std::move(knihovny);
    v.slozkaModelu = model;
    v.zdrojModelu = sluzba.adresa() + kCestaModelu;
    v.tabulka = tabulka();
    // Returns immediately after noting the requested seconds, which lets the retry tests check
    // waits of 5, 10 and 15 seconds without spending them.
    v.cekej = [this](std::chrono::seconds s) {
      std::lock_guard l(logMutex);
      cekani.push_back(static_cast<int>(s.count()));
    };
    v.shim = &shim;
    v.procesory = 8;
    // Builds the time point from the raw tick count in ted, so the engine's time stands still
    // until a test calls posun(). This is what makes the ten-minute limits exact.
    v.hodiny = [this] { return std::chrono::steady_clock::time_point(std::chrono::steady_clock::duration(ted.load())); };
    return v;
  }
  // Moves the clock a failed preparation is remembered on.
  void posun(std::chrono::steady_clock::duration d) { ted += d.count(); }
  std::size_t pocetModelu() const {
    std::size_t n = 0;
    for (const auto& z : sluzba.pozadavky()) n += z.cesta.starts_with(kCestaModelu);
    return n;
  }
  // Returns a copy made under the lock, so a test can inspect it while other threads may still be
  // logging.
  std::vector<std::string> logy() {
    std::lock_guard l(logMutex);
    return log;
  }
  // Leaves the state of a finished download: the four files and a marker matching the current
  // table. An engine started on it goes straight to loading the library.
  void pripravHotovyModel() {
    for (const auto& [n, o] : kObsah) zapis(model / n, o);
    zapis(model / ".overeno", textZnacky(tabulka()));
  }

  FakeService sluzba;
  FalesnaSherpa falesna;
  sherpa::Shim shim;
  fs::path model = domov / "model";
  std::mutex logMutex;
  std::vector<std::string> log;
  std::vector<int> cekani;
  // Atomic because the clock lambda may read it on a different thread from the one moving it.
  std::atomic<std::chrono::steady_clock::rep> ted{0};
};

TEST_F(SherpaDiktatTest, StahneModelZapiseZnackuANacteRozpoznavac) {
  SherpaDiktat d(volby());
  EXPECT_FALSE(d.jePripraven());
  d.priprav();
  EXPECT_TRUE(d.jePripraven());
  for (const auto& [n, o] : kObsah) EXPECT_EQ(precti(model / n), o) << n;
  const auto t = tabulka();
  // The marker holds one "name digest" pair per line in table order, with no newline after the
  // last; the comparison is exact.
  EXPECT_EQ(precti(model / ".overeno"), "encoder.onnx " + t[0].sha256 + "\ndecoder.onnx " + t[1].sha256 +
                                            "\njoiner.onnx " + t[2].sha256 + "\ntokens.txt " + t[3].sha256);
  EXPECT_EQ(pocetModelu(), 4u);
  // Nothing left under a temporary name.
  EXPECT_EQ(std::distance(fs::directory_iterator(model), fs::directory_iterator()), 5);
  EXPECT_NE(falesna.konfigurace().find("encoder=\"" + model.string() + "/encoder.onnx\""), std::string::npos);
  EXPECT_NE(falesna.konfigurace().find("num_threads=4"), std::string::npos) << "at most 4 threads";
  const auto l = logy();
  ASSERT_EQ(l.size(), 2u);
  // The download's wall-clock length in whole seconds: its form, whatever the machine's speed.
  EXPECT_TRUE(std::regex_match(l[0], std::regex("diktování: model Parakeet \\(sherpa\\) připraven za [0-9]+ s")))
      << l[0];
  EXPECT_TRUE(l[1].starts_with("diktování: sherpa-onnx načten za ")) << l[1];
  EXPECT_TRUE(l[1].ends_with(" s (4 vlákna)")) << l[1];

  falesna.nastav("  dobrý den\n");
  // Surrounding whitespace and the line break from the library's answer are trimmed.
  EXPECT_EQ(d.prepis(std::vector<float>(16000, 0.1f)), "dobrý den");
  EXPECT_EQ(falesna.prijatoVzorku(), 16000);
  // A second preparation does nothing at all.
  d.priprav();
  // A single "vytvor" covers both calls of priprav(). The record also fixes the release order: the
  // result is freed before the stream it came from.
  EXPECT_EQ(falesna.zaznam(), "vytvor;proud;zvuk;dekoduj;vysledek;zrus_vysledek;zrus_proud;");
}

// With a matching marker and all files present, contents are not checked again. The joiner is
// altered after verification to make this visible: a hash would differ and cause a request, yet
// none arrives and the altered bytes stay.
TEST_F(SherpaDiktatTest, RychlaCestaNicNehashujeANestahuje) {
  pripravHotovyModel();
  // Contents that no longer match: were anything hashed, they would be fetched again.
  zapis(model / "joiner.onnx", "poškozeno po ověření");
  SherpaDiktat d(volby());
  d.priprav();
  EXPECT_EQ(pocetModelu(), 0u);
  EXPECT_EQ(precti(model / "joiner.onnx"), "poškozeno po ověření");
  ASSERT_EQ(logy().size(), 1u) << "only the load line";
}

TEST_F(SherpaDiktatTest, ChybejiciNeboSpatneSouborySeDostahnou) {
  struct Pripad {
    const char* nazev;
    std::function<void(const fs::path&)> pred;
    std::vector<std::string> stazene;
  };
  const std::vector<Pripad> pripady{
      {"partly present model, no marker: only the missing files",
       [](const fs::path& m) {
         zapis(m / "encoder.onnx", kObsah.at("encoder.onnx"));
         zapis(m / "decoder.onnx", kObsah.at("decoder.onnx"));
       },
       {"joiner.onnx", "tokens.txt"}},
      {"marker of another model build: every file hashed, only the wrong one fetched",
       [](const fs::path& m) {
         for (const auto& [n, o] : kObsah) zapis(m / n, o);
         zapis(m / "decoder.onnx", "jiné sestavení");
         zapis(m / ".overeno", "encoder.onnx 00\ndecoder.onnx 00\njoiner.onnx 00\ntokens.txt 00");
       },
       {"decoder.onnx"}},
      {"a file deleted after verification: only that one",
       [](const fs::path& m) {
         for (const auto& [n, o] : kObsah) zapis(m / n, o);
         zapis(m / ".overeno", textZnacky(tabulka()));
         fs::remove(m / "tokens.txt");
       },
       {"tokens.txt"}},
  };
  // Each case starts from an emptied folder and request record, so the list of fetched names
  // belongs to that case alone.
  for (const auto& p : pripady) {
    fs::remove_all(model);
    sluzba.vymazZaznam();
    fs::create_directories(model);
    p.pred(model);
    // Declared before the engine that points to it, so it is destroyed after that engine.
    sherpa::Shim vlastni;
    auto v = volby();
    v.shim = &vlastni;
    SherpaDiktat d(v);
    d.priprav();
    std::vector<std::string> stazene;
    for (const auto& z : sluzba.pozadavky()) stazene.push_back(z.cesta.substr(std::string(kCestaModelu).size()));
    EXPECT_EQ(stazene, p.stazene) << p.nazev;
    for (const auto& [n, o] : kObsah) EXPECT_EQ(precti(model / n), o) << p.nazev << " " << n;
    // Whatever the starting state, the run ends with the marker for the current table, so a stale
    // marker gets replaced.
    EXPECT_EQ(precti(model / ".overeno"), textZnacky(tabulka())) << p.nazev;
  }
}

TEST_F(SherpaDiktatTest, SpatnyOtiskSeSmazeAZkusiZnovu) {
  // The first two answers for the decoder are damaged, the third is right; the damaged file at the
  // destination is replaced.
  zapis(model / "decoder.onnx", "poškozený");
  // The handler shares ownership of the counter, so the count stays valid for as long as the
  // handler exists.
  auto pokusy = std::make_shared<std::atomic<int>>(0);
  sluzba.nastav("GET", std::string(kCestaModelu) + "decoder.onnx", [pokusy](const ZaznamPozadavku&) {
    // The counter is raised before the comparison: requests 1 and 2 get damaged data, request 3
    // gets the right contents.
    return OdpovedSluzby{200, ++*pokusy < 3 ? "poškozená data" : kObsah.at("decoder.onnx")};
  });
  SherpaDiktat d(volby());
  d.priprav();
  EXPECT_EQ(sluzba.pocet(std::string(kCestaModelu) + "decoder.onnx"), 3u);
  // One wait follows each failed attempt, growing by five seconds; the successful third attempt
  // adds none.
  EXPECT_EQ(cekani, (std::vector<int>{5, 10}));
  EXPECT_EQ(precti(model / "decoder.onnx"), kObsah.at("decoder.onnx"));
  const auto l = logy();
  ASSERT_GE(l.size(), 2u);
  EXPECT_EQ(l[0], "diktování: stažení decoder.onnx pokus 1 selhal: model decoder.onnx: nesedí SHA-256");
  EXPECT_EQ(l[1], "diktování: stažení decoder.onnx pokus 2 selhal: model decoder.onnx: nesedí SHA-256");
}

// An HTTP error and a wrong digest must end the same way: three attempts, an error with the sherpa
// domain and code 1, and an empty model folder. The second half then checks how long that failure
// is remembered.
TEST_F(SherpaDiktatTest, TriNezdarySePredajiBezZnackyAJsouZapomenuty) {
  struct Pripad {
    const char* nazev;
    Porucha porucha;
    std::string chyba;
    bool ciziObsah;
  };
  for (const Pripad& p : {Pripad{"404 for the encoder", Porucha{.stav = 404}, "model encoder.onnx: HTTP 404", false},
                          Pripad{"wrong digest every time", Porucha{}, "model encoder.onnx: nesedí SHA-256", true}}) {
    fs::remove_all(model);
    sluzba.zrusPoruchy();
    sluzba.vymazZaznam();
    cekani.clear();
    // Sets the right contents for all files again, since a case may install its own handler for
    // the encoder.
    nastavSouboryModelu(sluzba, kObsah);
    if (p.ciziObsah)
      sluzba.nastav("GET", std::string(kCestaModelu) + "encoder.onnx",
                    [](const ZaznamPozadavku&) { return OdpovedSluzby{200, "cizí obsah"}; });
    else
      sluzba.nastavPoruchu("GET", std::string(kCestaModelu) + "encoder.onnx", p.porucha);
    sherpa::Shim vlastni;
    auto v = volby();
    v.shim = &vlastni;
    SherpaDiktat d(v);
    try {
      d.priprav();
      ADD_FAILURE() << p.nazev;
    } catch (const ChybaDiktatu& e) {
      EXPECT_EQ(std::string(e.what()), p.chyba) << p.nazev;
      EXPECT_EQ(e.domena(), "sherpa");
      EXPECT_EQ(e.kod(), 1);
    }
    EXPECT_EQ(cekani, (std::vector<int>{5, 10, 15})) << p.nazev << ": the last wait comes before the failure";
    EXPECT_EQ(sluzba.pocet(std::string(kCestaModelu) + "encoder.onnx"), 3u) << p.nazev;
    EXPECT_EQ(pocetModelu(), 3u) << p.nazev << ": nothing after the failing file";
    EXPECT_FALSE(fs::exists(model / ".overeno")) << p.nazev;
    // The folder itself exists but is empty, so neither the rejected data nor a temporary file
    // survives the failure.
    EXPECT_EQ(std::distance(fs::directory_iterator(model), fs::directory_iterator()), 0) << p.nazev;
    EXPECT_FALSE(d.jePripraven());

    // The failed preparation answers for ten minutes without fetching anything; then it is forgotten: once
    // the service answers right, the next one succeeds.
    sluzba.zrusPoruchy();
    nastavSouboryModelu(sluzba, kObsah);
    const auto pozadavku = sluzba.pozadavky().size();
    // At nine minutes the stored error is thrown again and the request count stays put. One more
    // minute makes exactly ten, which already counts as expired, so the next call downloads the
    // model.
    posun(std::chrono::minutes(9));
    EXPECT_THROW(d.priprav(), ChybaDiktatu) << p.nazev;
    EXPECT_EQ(sluzba.pozadavky().size(), pozadavku) << p.nazev;
    posun(std::chrono::minutes(1));
    d.priprav();
    EXPECT_TRUE(d.jePripraven()) << p.nazev;
  }
}

// Both conditions are checked before any network or disk work: there are no requests, and even the
// model folder is not created.
TEST_F(SherpaDiktatTest, BezKnihovnyNeboBezTabulkyNicNestahuje) {
  {
    SherpaDiktat d(volby(domov / "bez-knihovny"));
    EXPECT_FALSE(d.maKnihovnyZde());
    try {
      d.priprav();
      ADD_FAILURE();
    } catch (const ChybaDiktatu& e) {
      EXPECT_STREQ(e.what(), "v appce chybí knihovny sherpa-onnx");
    }
  }
  {
    auto v = volby();
    v.tabulka.clear();
    SherpaDiktat d(v);
    try {
      d.priprav();
      ADD_FAILURE();
    } catch (const ChybaDiktatu& e) {
      EXPECT_STREQ(e.what(), "toto sestavení nemá model pro přepis řeči");
    }
  }
  EXPECT_TRUE(sluzba.pozadavky().empty());
  EXPECT_FALSE(fs::exists(model));
}

// The refused address goes through the same three attempts and waits as a failed download. The
// network error then reaches the caller with its own type, not converted to ChybaDiktatu.
TEST_F(SherpaDiktatTest, ModelJenPresHttps) {
  // Plain http to another computer is refused before any connection; the model is never fetched so.
  auto v = volby();
  v.zdrojModelu = "http://modely.example/model/parakeet-v3-int8/perchannel/";
  SherpaDiktat d(v);
  try {
    d.priprav();
    ADD_FAILURE();
  } catch (const net::ChybaSite& e) {
    EXPECT_EQ(e.druh(), net::ChybaPrenosu::nepovolenaAdresa);
  }
  EXPECT_EQ(cekani, (std::vector<int>{5, 10, 15}));
  EXPECT_FALSE(fs::exists(model / "encoder.onnx"));
}

// Transcribing does not start a preparation by itself; the caller has to run priprav() first.
TEST_F(SherpaDiktatTest, PrepisPredNactenimSelze) {
  SherpaDiktat d(volby());
  try {
    d.prepis(std::vector<float>(100));
    ADD_FAILURE();
  } catch (const ChybaDiktatu& e) {
    EXPECT_STREQ(e.what(), "model ještě není načtený");
  }
}

TEST_F(SherpaDiktatTest, OdmitnutyRozpoznavacAOpakovani) {
  pripravHotovyModel();
  falesna.nastav("x", /*odmitnout=*/true);
  SherpaDiktat d(volby());
  try {
    d.priprav();
    ADD_FAILURE();
  } catch (const ChybaDiktatu& e) {
    EXPECT_EQ(std::string(e.what()), "rozpoznávač se nevytvořil (model " + model.string() + ")");
  }
  // The library would now accept, but the second call still throws from memory, so the record
  // keeps a single "vytvor" until the clock reaches ten minutes.
  falesna.nastav("x");
  EXPECT_THROW(d.priprav(), ChybaDiktatu);
  EXPECT_EQ(falesna.zaznam(), "vytvor;") << "the refusal is remembered for ten minutes";
  posun(std::chrono::minutes(10));
  d.priprav();
  EXPECT_TRUE(d.jePripraven());
  EXPECT_EQ(falesna.zaznam(), "vytvor;vytvor;");
}

TEST_F(SherpaDiktatTest, SoucasnePripravySdileJednoStazeniAJednoNacteni) {
  // The delay keeps the first download running while the other threads arrive, so their calls
  // overlap with it. Four files then mean 4 requests in total, not 16.
  sluzba.nastavPoruchu("GET", std::string(kCestaModelu) + ".*", {.zpozdeni = std::chrono::milliseconds(50)});
  SherpaDiktat d(volby());
  std::vector<std::thread> vlakna;
  std::atomic<int> hotovo{0};
  for (int i = 0; i < 4; ++i)
    vlakna.emplace_back([&] {
      d.priprav();
      // Reached only when priprav() returns normally. An exception leaving the thread function
      // would end the whole program through std::terminate.
      ++hotovo;
    });
  for (auto& v : vlakna) v.join();
  EXPECT_EQ(hotovo.load(), 4);
  EXPECT_EQ(pocetModelu(), 4u);
  EXPECT_EQ(falesna.zaznam(), "vytvor;");
}

TEST_F(SherpaDiktatTest, SlovaSCasy) {
  pripravHotovyModel();
  SherpaDiktat d(volby());
  d.priprav();
  falesna.nastav(" dobrý den");
  // The literal is split because a hex escape takes in all following hex digits: written together,
  // the "d" of "dob" would become part of the escape. The leading ▁ begins a new word, so "rý"
  // without it joins "dob" to make "dobrý".
  falesna.pridejToken("\xE2\x96\x81" "dob", 0.32f);
  falesna.pridejToken("rý", 0.48f);
  falesna.pridejToken("\xE2\x96\x81" "den", 0.8f);
  const PrepisSCasy p = d.prepisSCasy(std::vector<float>(32000));
  EXPECT_EQ(p.text, "dobrý den");
  ASSERT_EQ(p.slova.size(), 2u);
  EXPECT_EQ(p.slova[0].slovo, "dobrý");
  // The last word ends where the audio does: 32000 samples at 16 kHz are 2.0 s.
  EXPECT_NEAR(p.slova[1].konec_s, 2.0, 1e-9);
  EXPECT_FALSE(p.bezCasu);
  // The library's tokens without their timing list: text without word timings, told apart from none.
  falesna.bezCasu(true);
  const PrepisSCasy bez = d.prepisSCasy(std::vector<float>(32000));
  EXPECT_EQ(bez.text, "dobrý den");
  EXPECT_TRUE(bez.slova.empty());
  EXPECT_TRUE(bez.bezCasu);
}

TEST_F(SherpaDiktatTest, ZastavenyMotorUzNeprepisujeAJehoVlaknoSkonci) {
  pripravHotovyModel();
  SherpaDiktat d(volby());
  d.priprav();
  falesna.nastav("ahoj");
  EXPECT_EQ(d.prepis(std::vector<float>(16000)), "ahoj");
  // The stop has three steps: refuse new work, ask the worker to stop, then wait for it up to a
  // deadline. True from pockej() means it finished in time.
  d.zastavPrijem();
  d.pozadejZastaveni();
  EXPECT_TRUE(d.pockej(std::chrono::steady_clock::now() + std::chrono::seconds(60)));
  try {
    d.prepis(std::vector<float>(16000));
    ADD_FAILURE() << "a stopped engine transcribed";
  } catch (const ChybaDiktatu& e) {
    EXPECT_NE(std::string(e.what()).find("aplikace končí"), std::string::npos) << e.what();
  }
  EXPECT_THROW(d.prepisSCasy(std::vector<float>(16000)), ChybaDiktatu);
  // The library saw the one transcription before the stop and nothing after it.
  const std::string zaznam = falesna.zaznam();
  std::size_t dekodovani = 0;
  // Counts decoding calls by their name in the record, searching on from one character past each
  // hit.
  for (auto i = zaznam.find("dekoduj"); i != std::string::npos; i = zaznam.find("dekoduj", i + 1)) ++dekodovani;
  EXPECT_EQ(dekodovani, 1u) << zaznam;
}

TEST(SherpaDiktatMista, PromenneProstrediAVlakna) {
  DocasnyDomov domov;
  domov.nastavPromennou("ZRM_SHERPA_LIB", "/jinde/knihovny");
  domov.nastavPromennou("ZRM_SHERPA_MODEL", "/jinde/model");
  EXPECT_EQ(SherpaDiktat::slozkaKnihoven(), fs::path("/jinde/knihovny"));
  EXPECT_EQ(SherpaDiktat::slozkaModelu(), fs::path("/jinde/model"));
  // False because the folder named by the variable does not exist.
  EXPECT_FALSE(SherpaDiktat::maKnihovny());
  domov.zrusPromennou("ZRM_SHERPA_MODEL");
  EXPECT_EQ(SherpaDiktat::slozkaModelu(), domov / ".local/share/ZRMTyrka/model/parakeet-v3-int8-perchannel");
  // The host of the build's default service address, whatever ZRM_SERVER says.
  const std::string server(vychoziServerTyrky());
  const std::string host = server.substr(0, server.find('/', server.find("://") + 3));
  EXPECT_TRUE(host.starts_with("https://")) << host;
  EXPECT_EQ(SherpaDiktat::zdrojModelu(), host + "/model/parakeet-v3-int8/perchannel/");
  domov.nastavPromennou("ZRM_SERVER", "https://jiny.example/cesta");
  EXPECT_EQ(SherpaDiktat::zdrojModelu(), host + "/model/parakeet-v3-int8/perchannel/");
  // The processor count is kept between 1 and 4: 0 gives 1, 2 stays 2, 16 gives 4.
  EXPECT_EQ(SherpaDiktat::pocetVlaken(0), 1);
  EXPECT_EQ(SherpaDiktat::pocetVlaken(2), 2);
  EXPECT_EQ(SherpaDiktat::pocetVlaken(16), 4);
}

}  // namespace
