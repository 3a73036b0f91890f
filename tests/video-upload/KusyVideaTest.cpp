// The piece upload against the fake service: pieces and checksum, the finishing request, resuming, faults,
// cancellation, and the mended cases (blank link, marker, changed file, organisation, ids in paths).
#include "video-upload/KusyVidea.h"

#include "base/OrgNahravky.h"
#include "base/Sluzba.h"
#include "platform/net/Http.h"
#include "platform/sys/Vlakna.h"
#include "support/Cekani.h"
#include "support/Prikaz.h"
#include "support/Sha256.h"
#include "video-upload/Sdileni.h"
#include "NahravaniPomoc.h"

#include <gtest/gtest.h>

#include <future>
#include <set>

namespace tyrka::test {
namespace {

constexpr std::uint64_t kKus = KusyVidea::kVelikostKusu;

using Kusy = NahravaniTest;

std::string precti(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

template <class F>
std::exception_ptr chytni(F&& f) {
  try {
    f();
  } catch (...) {
    return std::current_exception();
  }
  return nullptr;
}

// Sizes around the piece boundary: piece count, last piece, checksum = `sha256sum` of the joined list, and
// the file on the service byte for byte.
TEST_F(Kusy, HraniceKusuAKontrolniSoucet) {
  struct Pripad {
    std::uint64_t velikost;
    std::size_t kusu;
    std::uint64_t posledni;
  };
  for (const Pripad p : {Pripad{1, 1, 1}, Pripad{kKus, 1, kKus}, Pripad{kKus + 1, 2, 1}, Pripad{2 * kKus + 7, 3, 7}}) {
    SCOPED_TRACE(p.velikost);
    const std::string data = bajtyFilmu(p.velikost, p.velikost);
    const auto video = film("2025-01-01_10-00-" + std::to_string(p.velikost % 60) + ".mov", data);
    const auto hashe = KusyVidea::hashe(video);
    ASSERT_EQ(hashe.size(), p.kusu);
    EXPECT_EQ(KusyVidea::precti(video, static_cast<std::int64_t>(p.kusu) - 1)->size(), p.posledni);
    EXPECT_FALSE(KusyVidea::precti(video, static_cast<std::int64_t>(p.kusu)).has_value());
    EXPECT_EQ(hashe.front(), sha256Hex(std::string_view(data).substr(0, kKus)));

    std::string spojene;
    for (std::size_t k = 0; k < hashe.size(); ++k) spojene += (k ? "\n" : "") + hashe[k];
    const auto seznam = domov.tmp() / "seznam.txt";
    std::ofstream(seznam, std::ios::binary | std::ios::trunc) << spojene;
    const auto vystup = spustPrikaz({"sha256sum", seznam.string()}).vystup;
    EXPECT_EQ(KusyVidea::kontrolniSoucet(hashe), vystup.substr(0, 64));

    const auto id = KusyVidea::idVidea(video);
    KusyVidea::dorovnej(video, id, "/api/video", {}, serverTyrky(), "tok", {}, {}, {}, kz());
    EXPECT_EQ(kusy.soubor("/api/video", id), data);
    const auto hotovo = sluzba.posledni("/api/video/" + id + "/hotovo");
    ASSERT_TRUE(hotovo);
    EXPECT_EQ(hotovo->parametr("velikost"), std::to_string(p.velikost));
    EXPECT_EQ(hotovo->parametr("kontrola"), vystup.substr(0, 64));
  }
  EXPECT_TRUE(KusyVidea::hashe(film("prazdny.mov", "")).empty());
}

// The finishing request: exact query order and encoding, headers, and the organisation of the video.
TEST_F(Kusy, HotovoMaHlavickyAPoradiDotazu) {
  const std::string data = bajtyFilmu(kKus + 10);
  const auto video = film("2025-03-14_09-05-07.mov", data);
  OrgNahravky::zapamatuj(video, "org-7");
  uloziste().nastav("shrnutiPresClaude", true);
  const auto odkaz = KusyVidea::dokonci(video, "Můj film & spol", 42, serverTyrky(), "tok", {}, {}, {}, [] { return true; }, kz());
  EXPECT_EQ(odkaz, "https://tyrka.example/v/2025-03-14_09-05-07");

  const auto hotovo = sluzba.posledni("/api/video/2025-03-14_09-05-07/hotovo");
  ASSERT_TRUE(hotovo);
  const std::string kontrola = KusyVidea::kontrolniSoucet(KusyVidea::hashe(video));
  EXPECT_EQ(hotovo->cil, "/api/video/2025-03-14_09-05-07/hotovo?velikost=" + std::to_string(kKus + 10) +
                             "&kontrola=" + kontrola + "&nazev=M%C5%AFj%20film%20%26%20spol&delka=42&prepis=mac");
  EXPECT_EQ(hotovo->metoda, "POST");
  EXPECT_EQ(hotovo->hlavicka("X-Uxo-Klient"), klientTyrky());
  EXPECT_EQ(hotovo->hlavicka("Authorization"), "Bearer tok");
  EXPECT_EQ(hotovo->hlavicka("x-uxo-org"), "org-7");
  EXPECT_FALSE(hotovo->hlavicka("Content-Type"));
  EXPECT_EQ(hotovo->velikostTela, 0u);
  std::set<std::string> nazvy;  // what the service sees beyond the transport's own headers
  for (auto [n, h] : hotovo->hlavicky) {
    for (auto& c : n) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (n != "host" && n != "content-length" && n != "accept" && n != "user-agent" && n != "accept-encoding")
      nazvy.insert(n);
  }
  EXPECT_EQ(nazvy, (std::set<std::string>{"x-uxo-klient", "authorization", "x-uxo-org"}));
  for (const auto& z : sluzba.pozadavky()) {
    SCOPED_TRACE(z.cil);
    EXPECT_EQ(z.hlavicka("x-uxo-org"), "org-7");
    EXPECT_EQ(z.hlavicka("Authorization"), "Bearer tok");
    if (z.metoda == "PUT") {
      EXPECT_EQ(z.hlavicka("Content-Type"), "application/octet-stream");
    }
  }

  // Without a length, with the summary setting off: only the title follows.
  uloziste().nastav("shrnutiPresClaude", false);
  kusy.vymaz("/api/video", "2025-03-14_09-05-07");
  KusyVidea::dokonci(video, "x", std::nullopt, serverTyrky(), "tok", {}, {}, {}, {}, kz());
  EXPECT_EQ(sluzba.posledni("/api/video/2025-03-14_09-05-07/hotovo")->cil,
            "/api/video/2025-03-14_09-05-07/hotovo?velikost=" + std::to_string(kKus + 10) + "&kontrola=" + kontrola +
                "&nazev=x");
}

// A run cut off midway (the service stops accepting the login after three pieces); the next run sends only
// what is missing, and a digest the service holds in upper case counts as different.
TEST_F(Kusy, ObnovaPosilaJenChybejiciKusy) {
  const std::string data = bajtyFilmu(7 * kKus + 3);
  const auto video = film("2025-05-05_05-05-05.mov", data);
  const std::string id = KusyVidea::idVidea(video);
  std::map<std::int64_t, KusyVidea::Simulace> odmitnute;
  for (std::int64_t i = 3; i < 8; ++i) odmitnute[i] = {1, 401};
  const KusyVidea::Zavislosti z{.simulace = std::make_shared<KusyVidea::SimulaceChyb>(odmitnute), .cekani = zaznamCekani()};
  const auto chyba = chytni([&] { KusyVidea::dorovnej(video, id, "/api/video", {}, serverTyrky(), "tok", {}, {}, {}, z); });
  ASSERT_TRUE(chyba);
  EXPECT_EQ(KusyVidea::popis(chyba), "HTTP 401 simulace");
  EXPECT_EQ(kusy.dokonceno("/api/video", id), 0);
  ASSERT_EQ(kusy.kusy("/api/video", id).size(), 3u);

  const auto hashe = KusyVidea::hashe(video);
  std::string upper = hashe[0];
  for (auto& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  kusy.zasad("/api/video", id, 0, upper);

  const auto predtim = kusy.prijate("/api/video", id).size();
  KusyVidea::dorovnej(video, id, "/api/video", {}, serverTyrky(), "tok", {}, {}, {}, kz());
  const auto vse = kusy.prijate("/api/video", id);
  const std::multiset<std::int64_t> druhy(vse.begin() + static_cast<std::ptrdiff_t>(predtim), vse.end());
  EXPECT_EQ(druhy, (std::multiset<std::int64_t>{0, 3, 4, 5, 6, 7}));
  EXPECT_EQ(kusy.soubor("/api/video", id), data);
}

// 503 six times: five retries with their waits, the round fails, round 2 sends it and the late success is logged.
TEST_F(Kusy, Chyba503SestkratPakUspech) {
  const auto video = film("2025-06-06_06-06-06.mov", bajtyFilmu(1000));
  const std::string id = "2025-06-06_06-06-06";
  kusy.porucha("kus", {.stav = 503, .kolikrat = 6});
  KusyVidea::dokonci(video, "v", std::nullopt, serverTyrky(), "tok", {}, {}, {}, {}, kz());
  EXPECT_EQ(cekani(), (std::vector<double>{2, 5, 15, 30, 60, 10}));
  const std::string p = "video " + id + ": ";
  EXPECT_EQ(radkyLogu(p), (std::vector<std::string>{
                              p + "kus 0 se neposlal (HTTP 503), pokus 2 za 2 s",
                              p + "kus 0 se neposlal (HTTP 503), pokus 3 za 5 s",
                              p + "kus 0 se neposlal (HTTP 503), pokus 4 za 15 s",
                              p + "kus 0 se neposlal (HTTP 503), pokus 5 za 30 s",
                              p + "kus 0 se neposlal (HTTP 503), pokus 6 za 60 s",
                              p + "1 z 1 kusů se neposlalo (např. kus 0: HTTP 503)",
                              p + "kolo 2 dorovnání za 10 s (HTTP 503)",
                              p + "doposláno v kole 2",
                          }));
  EXPECT_EQ(kusy.dokonceno("/api/video", id), 1);
}

// 409 in every round: three more rounds after pauses of 10, 30 and 60 s, then the upload gives up.
TEST_F(Kusy, Chyba409VKazdemKoleVzda) {
  const auto video = film("2025-07-07_07-07-07.mov", bajtyFilmu(kKus + 1));
  const std::string id = "2025-07-07_07-07-07";
  kusy.porucha("hotovo", {.stav = 409});
  const auto chyba = chytni([&] { KusyVidea::dorovnej(video, id, "/api/video", {}, serverTyrky(), "tok", {}, {}, {}, kz()); });
  ASSERT_TRUE(chyba);
  try {
    std::rethrow_exception(chyba);
  } catch (const Sdileni::Chyba& c) {
    EXPECT_EQ(c.stav(), 409);
    EXPECT_EQ(c.zprava(), "nesedí kontrolní součet");
  }
  EXPECT_EQ(cekani(), (std::vector<double>{10, 30, 60}));
  const std::string p = "video " + id + ": ";
  EXPECT_EQ(radkyLogu(p), (std::vector<std::string>{
                              p + "kolo 2 dorovnání za 10 s (HTTP 409 nesedí kontrolní součet)",
                              p + "kolo 3 dorovnání za 30 s (HTTP 409 nesedí kontrolní součet)",
                              p + "kolo 4 dorovnání za 60 s (HTTP 409 nesedí kontrolní součet)",
                              p + "vzdávám po 4 kolech (HTTP 409 nesedí kontrolní součet)",
                          }));
  EXPECT_EQ(sluzba.pocet("/api/video/" + id + "/hotovo"), 4u);
  EXPECT_EQ(kusy.prijate("/api/video", id).size(), 2u);  // the pieces went once; later rounds only finish
}

// A stop ends the upload while the service is silent, and during a wait between attempts; without a token of
// its own the upload follows its thread's current one (a job of the program, stopped at quit).
TEST_F(Kusy, ZruseniKonciUploadVcas) {
  struct Pripad {
    const char* nazev;
    bool realneCekani;
    Porucha porucha;
    bool tokenVlakna = false;
  };
  for (const Pripad& p : {Pripad{"zaseknuta sluzba", false, {.zpozdeni = std::chrono::minutes(10)}},
                          Pripad{"cekani mezi pokusy", true, {.stav = 503}},
                          Pripad{"token vlakna", false, {.zpozdeni = std::chrono::minutes(10)}, true}}) {
    SCOPED_TRACE(p.nazev);
    sluzba.zrusPoruchy();
    sluzba.vymazZaznam();
    kusy.porucha("kus", p.porucha);
    KusyVidea::Zavislosti z = kz();
    if (p.realneCekani) {
      z = {};  // the real wait: 2 s, 5 s, … cut short by the stop
      z.odstupy = {600, 600, 600, 600, 600};
    }
    const auto video = film(std::string(p.nazev) + ".mov", bajtyFilmu(2 * kKus));
    std::stop_source stop;
    auto vysledek = std::async(std::launch::async, [&] {
      if (!p.tokenVlakna)
        return chytni([&] { KusyVidea::dorovnej(video, "x", "/api/video", {}, serverTyrky(), "tok", {}, stop.get_token(), {}, z); });
      sys::AktualniZastaveni zastaveni(stop.get_token());
      return chytni([&] { KusyVidea::dorovnej(video, "x", "/api/video", {}, serverTyrky(), "tok", {}, {}, {}, z); });
    });
    ASSERT_TRUE(pockejNa([&] { return sluzba.pocet("/api/video/x/kus") >= 1; }));
    stop.request_stop();
    ASSERT_EQ(vysledek.wait_for(std::chrono::seconds(60)), std::future_status::ready) << "the upload did not end";
    const auto chyba = vysledek.get();
    ASSERT_TRUE(chyba);
    try {
      std::rethrow_exception(chyba);
    } catch (const net::ChybaSite& e) {
      EXPECT_EQ(e.druh(), net::ChybaPrenosu::zruseno);
    }
    EXPECT_EQ(sluzba.pocet("/api/video/x/hotovo"), 0u);
  }
}

// Twenty dropped connections still end in the same bytes on the service.
TEST_F(Kusy, DvacetPrerusenychSpojeni) {
  const std::string data = bajtyFilmu(5 * kKus + 12345, 7);
  const auto video = film("2025-08-08_08-08-08.mov", data);
  kusy.porucha("kus", {.zavritSpojeni = true, .kolikrat = 20});
  KusyVidea::dorovnej(video, "2025-08-08_08-08-08", "/api/video", {}, serverTyrky(), "tok", {}, {}, {}, kz());
  EXPECT_EQ(kusy.soubor("/api/video", "2025-08-08_08-08-08"), data);
  EXPECT_EQ(sluzba.pocet("/api/video/2025-08-08_08-08-08/kus"), 26u);
  for (const auto& r : radkyLogu("video 2025-08-08_08-08-08: kus ")) EXPECT_NE(r.find("(síť -1005)"), std::string::npos) << r;
}

// The failure simulation fails a piece's sends without a request.
TEST_F(Kusy, SimulaceChyb) {
  const auto video = film("s.mov", bajtyFilmu(kKus + 5));
  const auto simulace = std::make_shared<KusyVidea::SimulaceChyb>(
      std::map<std::int64_t, KusyVidea::Simulace>{{1, {2, 503}}, {0, {1, 0}}});
  KusyVidea::dorovnej(video, "s", "/api/video", {}, serverTyrky(), "tok", {}, {}, {}, {.simulace = simulace, .cekani = zaznamCekani()});
  EXPECT_EQ(sluzba.pocet("/api/video/s/kus"), 2u);
  const auto sim = simulace->zbyva();
  EXPECT_EQ(sim.at(1).pocet, 0);
  EXPECT_EQ(sim.at(0).pocet, 0);
  const auto radky = radkyLogu("video s: kus ");
  EXPECT_EQ(std::count(radky.begin(), radky.end(), "video s: kus 1 se neposlal (HTTP 503 simulace), pokus 2 za 2 s"), 1);
  EXPECT_EQ(std::count(radky.begin(), radky.end(), "video s: kus 0 se neposlal (síť -1005), pokus 2 za 2 s"), 1);
}

// An answer without a usable link is an error, never a blank link.
TEST_F(Kusy, OdpovedBezOdkazuJeChyba) {
  const auto video = film("2025-09-09_09-09-09.mov", bajtyFilmu(100));
  for (const std::string telo : {R"({"odkaz": ""})", R"({"odkaz": "  "})", R"({"odkaz": 5})", R"(["odkaz"])",
                                 "není json", R"({"org": {"id": "org-1"}})"}) {
    SCOPED_TRACE(telo);
    kusy.nastavOdpovedHotovo([telo](const ZaznamPozadavku&, const nlohmann::json&) {
      OdpovedSluzby o;
      o.telo = telo;
      return o;
    });
    const auto chyba = chytni([&] { KusyVidea::dokonci(video, "v", std::nullopt, serverTyrky(), "tok", {}, {}, {}, {}, kz()); });
    ASSERT_TRUE(chyba);
    EXPECT_EQ(Sdileni::lidsky(chyba), "Server nevrátil odkaz. Zkus to znovu.");
    EXPECT_FALSE(std::filesystem::exists(OrgNahravky::soubor(video)));
  }
}

// The link is stored before the marker goes; a link that cannot be stored leaves the marker.
TEST_F(Kusy, ZnackaMizIAzPoUlozeniOdkazu) {
  const auto video = film("2025-10-10_10-10-10.mov", "x");
  const auto znacka = KusyVidea::souborZnacky(video);
  struct Pripad {
    const char* nazev;
    std::string odkaz;
    bool slozkaVCeste;
    bool ulozen;
  };
  for (const auto& p : {Pripad{"zapis selze", "https://a/1", true, false}, Pripad{"prazdny odkaz", " \n", false, false},
                        Pripad{"ulozeno", "https://a/2", false, true}}) {
    SCOPED_TRACE(p.nazev);
    std::filesystem::remove_all(Sdileni::souborOdkazu(video));
    if (p.slozkaVCeste) std::filesystem::create_directories(Sdileni::souborOdkazu(video) / "x");
    std::ofstream(znacka).flush();
    EXPECT_EQ(KusyVidea::ulozOdkaz(video, p.odkaz), p.ulozen);
    EXPECT_EQ(std::filesystem::exists(znacka), !p.ulozen);
    EXPECT_EQ(Sdileni::odkaz(video), p.ulozen ? std::optional<std::string>(p.odkaz) : std::nullopt);
  }
  EXPECT_EQ(precti(Sdileni::souborOdkazu(video)), "https://a/2");
}

// A file that changed after it was digested fails the upload at once instead of counting as sent.
TEST_F(Kusy, ZmenenySouborSelzeHned) {
  struct Pripad {
    const char* nazev;
    std::function<void(const std::filesystem::path&)> zmen;
  };
  for (const auto& p : {Pripad{"zkraceny", [](const auto& f) { std::filesystem::resize_file(f, kKus); }},
                        Pripad{"prepsany", [](const auto& f) {
                                 std::fstream s(f, std::ios::in | std::ios::out | std::ios::binary);
                                 s.seekp(static_cast<std::streamoff>(kKus + 1));
                                 s.put('!');
                               }}}) {
    SCOPED_TRACE(p.nazev);
    const auto video = film(std::string(p.nazev) + ".mov", bajtyFilmu(2 * kKus + 9));
    const auto chyba = chytni([&] {
      KusyVidea::dorovnej(video, p.nazev, "/api/video", {}, serverTyrky(), "tok", [&](double x) {
        if (x == 0.0) p.zmen(video);
      });
    });
    ASSERT_TRUE(chyba);
    EXPECT_EQ(Sdileni::lidsky(chyba), "Video se nepodařilo převést (soubor se změnil).");
    EXPECT_FALSE(KusyVidea::opakovat(chyba));
    EXPECT_EQ(sluzba.pocet("/api/video/" + std::string(p.nazev) + "/hotovo"), 0u);
  }
}

// The organisation named by the service is stored only when it is a plain id; a stored id that is not
// one is never sent; ids in the path are percent-encoded.
TEST_F(Kusy, OrganizaceAIdVCeste) {
  const auto video = film("2025 a#b?.mov", bajtyFilmu(10));
  struct Pripad {
    std::string ulozena;
    std::string zeServeru;
    std::string poTom;
    bool zaznam;
  };
  for (const auto& p : {Pripad{"org-1", "org-9", "org-9", true}, Pripad{"org-1", "org-1", "org-1", false},
                        Pripad{"org-1", "zlá\r\nX-Y: z", "org-1", false}, Pripad{"org-1", "", "org-1", false}}) {
    SCOPED_TRACE(p.zeServeru);
    OrgNahravky::zapamatuj(video, p.ulozena);
    kusy.vymaz("/api/video", "2025 a#b?");
    // By value: the answer stays installed after the loop, for the last finish below.
    kusy.nastavOdpovedHotovo([zeServeru = p.zeServeru](const ZaznamPozadavku&, const nlohmann::json& j) {
      auto o = j;
      o["org"] = {{"id", zeServeru}};
      return OdpovedSluzby::json(o);
    });
    const auto pred = radkyLogu("video 2025 a#b?: organizace").size();
    KusyVidea::dokonci(video, "v", std::nullopt, serverTyrky(), "tok", {}, {}, {}, {}, kz());
    EXPECT_EQ(OrgNahravky::org(video), p.poTom);
    EXPECT_EQ(radkyLogu("video 2025 a#b?: organizace").size() - pred, p.zaznam ? 1u : 0u);
  }
  const auto hotovo = sluzba.posledni("/api/video/2025 a#b?/hotovo");
  ASSERT_TRUE(hotovo);
  EXPECT_EQ(hotovo->cil.rfind("/api/video/2025%20a%23b%3F/hotovo?velikost=10&", 0), 0u) << hotovo->cil;

  OrgNahravky::zapamatuj(video, "zlé id");
  kusy.vymaz("/api/video", "2025 a#b?");
  KusyVidea::dokonci(video, "v", std::nullopt, serverTyrky(), "tok", {}, {}, {}, {}, kz());
  EXPECT_FALSE(sluzba.posledni("/api/video/2025 a#b?/hotovo")->hlavicka("x-uxo-org"));
}

// The organisation a video was recorded for goes with every request of its upload, although the active one was
// switched while it was recorded: the value's (ZaznamNahravky::org) when it is handed in, else the side file
// beside the uploaded file, wherever the file lies; never the active one read at upload time, nor one looked
// up again from the id in the address.
TEST_F(Kusy, OrganizaceZeZacatkuNahravky) {
  struct Pripad {
    const char* nazev;
    std::optional<std::string> hodnota;  // the value's organisation handed in
    std::optional<std::string> bocni;    // the side file beside the file (a part: beside its movie)
    bool mimoKoren;                      // the file lies outside the recordings root
    bool cast;                           // a separate part "<time>.cast1.mov"
    std::optional<std::string> hlavicka;
  };
  const Pripad pripady[] = {
      {"hodnota bez bocniho souboru", "org-startu", std::nullopt, false, false, "org-startu"},
      {"hodnota prebije bocni soubor", "org-startu", "org-jina", false, false, "org-startu"},
      {"hodnota bez organizace", "", std::nullopt, false, false, std::nullopt},
      {"bocni soubor mimo koren", std::nullopt, "org-startu", true, false, "org-startu"},
      {"cast videa mimo koren", std::nullopt, "org-startu", true, true, "org-startu"},
  };
  for (const auto& p : pripady) {
    SCOPED_TRACE(p.nazev);
    uloziste().nastav("aktivniOrg", std::string("org-startu"));
    const auto slozka = p.mimoKoren ? domov.tmp() / "jinde" : koren() / "videa";
    std::filesystem::create_directories(slozka);
    const std::string cas = "2025-09-09_09-09-09";
    const auto film = slozka / (cas + ".mov");
    const auto soubor = p.cast ? slozka / (cas + ".cast1.mov") : film;
    const std::string data = bajtyFilmu(1000);
    std::ofstream(soubor, std::ios::binary | std::ios::trunc).write(data.data(), static_cast<std::streamsize>(data.size()));
    std::filesystem::remove(OrgNahravky::soubor(soubor));
    std::filesystem::remove(OrgNahravky::soubor(film));
    if (p.bocni) OrgNahravky::zapamatuj(film, p.bocni);
    // Switched while the video was recorded.
    uloziste().nastav("aktivniOrg", std::string("org-pozdejsi"));
    sluzba.vymazZaznam();
    const std::string id = KusyVidea::idVidea(soubor);
    kusy.vymaz("/api/video", id);
    KusyVidea::Zavislosti z = kz();
    z.org = p.hodnota;
    KusyVidea::dorovnej(soubor, id, "/api/video", {}, serverTyrky(), "tok", {}, {}, {}, z);
    EXPECT_EQ(kusy.soubor("/api/video", id), data);
    ASSERT_EQ(sluzba.pozadavky().size(), 3u);  // holdings, one piece, the finish
    for (const auto& r : sluzba.pozadavky()) EXPECT_EQ(r.hlavicka("x-uxo-org"), p.hlavicka) << r.cil;
  }
}

// "/api/n": the meeting folder's organisation and the meeting's kind word in the log.
TEST_F(Kusy, SchuzkaPodApiN) {
  const auto slozka = koren() / "schuzky" / "2025-02-02_12-00-00";
  std::filesystem::create_directories(slozka);
  OrgNahravky::zapamatuj(slozka, "tym-3");
  const std::string data = bajtyFilmu(kKus + 77);
  std::ofstream(slozka / "schuzka.mov", std::ios::binary).write(data.data(), static_cast<std::streamsize>(data.size()));
  kusy.porucha("kus", {.stav = 500, .kolikrat = 1}, "/api/n");
  KusyVidea::dorovnej(slozka / "schuzka.mov", "2025-02-02_12-00-00", "/api/n", {{"typ", "schuzka"}}, serverTyrky(), "tok", {}, {}, {}, kz());
  EXPECT_EQ(kusy.soubor("/api/n", "2025-02-02_12-00-00"), data);
  for (const auto& z : sluzba.pozadavky()) EXPECT_EQ(z.hlavicka("x-uxo-org"), "tym-3") << z.cil;
  EXPECT_EQ(radkyLogu("schůzka 2025-02-02_12-00-00: kus ").size(), 1u);
  EXPECT_EQ(sluzba.posledni("/api/n/2025-02-02_12-00-00/hotovo")->parametr("typ"), "schuzka");
}

// Progress of one round: 0, then each finished piece; an upload the service already holds reports 1 once.
TEST_F(Kusy, PrubehKola) {
  const auto video = film("p.mov", bajtyFilmu(3 * kKus));
  std::vector<double> prubeh;
  KusyVidea::dorovnej(video, "p", "/api/video", {}, serverTyrky(), "tok", [&](double x) { prubeh.push_back(x); });
  EXPECT_EQ(prubeh, (std::vector<double>{0.0, 1.0 / 3, 2.0 / 3, 1.0}));
  prubeh.clear();
  sluzba.vymazZaznam();
  KusyVidea::dorovnej(video, "p", "/api/video", {}, serverTyrky(), "tok", [&](double x) { prubeh.push_back(x); });
  EXPECT_EQ(prubeh, (std::vector<double>{1.0}));
  EXPECT_EQ(sluzba.pocet("/api/video/p/kus"), 0u);
}

// Files the upload refuses before sending anything.
TEST_F(Kusy, PrazdnyAPrilisVelkySoubor) {
  const auto prazdny = film("prazdny.mov", "");
  EXPECT_EQ(Sdileni::lidsky(chytni([&] { KusyVidea::dorovnej(prazdny, "e", "/api/video", {}, serverTyrky(), "t", {}, {}, {}, kz()); })),
            "Video se nepodařilo převést (prázdné video).");
  EXPECT_EQ(Sdileni::lidsky(chytni([&] { KusyVidea::dorovnej(prazdny, "e", "/api/n", {}, serverTyrky(), "t", {}, {}, {}, kz()); })),
            "Video se nepodařilo převést (prázdné schůzka).");
  const auto velky = film("velky.mov", "");
  std::filesystem::resize_file(velky, KusyVidea::kNejvetsiSoubor + 1);  // sparse
  EXPECT_EQ(Sdileni::lidsky(chytni([&] { KusyVidea::dorovnej(velky, "v", "/api/video", {}, serverTyrky(), "t", {}, {}, {}, kz()); })),
            "Video je moc velké (max. 3 GB).");
  EXPECT_TRUE(sluzba.pozadavky().empty());
}

// The holdings query reads only what it can trust.
TEST_F(Kusy, DrzeneKusyZOdpovedi) {
  struct Pripad {
    std::string telo;
    std::map<std::int64_t, std::string> drzene;
  };
  for (const auto& p : {Pripad{R"({"hashe": {"0": "a", "x": "b", "2": "C"}})", {{0, "a"}, {2, "C"}}},
                        Pripad{R"({"jine": 1})", {}}, Pripad{"není json", {}}, Pripad{R"({"hashe": [1]})", {}}}) {
    SCOPED_TRACE(p.telo);
    sluzba.nastav("GET", "/api/video/h/kusy", [&](const ZaznamPozadavku&) {
      OdpovedSluzby o;
      o.telo = p.telo;
      return o;
    });
    EXPECT_EQ(KusyVidea::naServeru("h", serverTyrky(), "t", "/api/video"), p.drzene);
  }
  sluzba.nastav("GET", "/api/video/h/kusy",
                [](const ZaznamPozadavku&) { return OdpovedSluzby::json({{"chyba", "kdo jsi"}}, 401); });
  const auto chyba = chytni([] { KusyVidea::naServeru("h", serverTyrky(), "t", "/api/video"); });
  EXPECT_EQ(KusyVidea::popis(chyba), "HTTP 401 kdo jsi");
  EXPECT_FALSE(KusyVidea::opakovat(chyba));
}

}  // namespace
}  // namespace tyrka::test
