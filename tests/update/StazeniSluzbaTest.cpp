// The download against the fake service with a key made at test time: a signed archive gives a verified
// bundle; every kind of bad archive or transfer is refused with its one log line, the installed bundle stays
// byte-identical and nothing is left beside it or outside.

#include "update/StazeniAktualizace.h"

#include <gtest/gtest.h>

#include "base/Sluzba.h"
#include "support/Cekani.h"
#include "support/DomovSeSluzbou.h"
#include "support/KlicPodpisu.h"
#include "update/InstalaceTestu.h"

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <thread>

namespace tyrka {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The service handlers read the fixture's fields when a request arrives, so a test changes
// `podpis`, `velikost` or `archivBajty` between calls of stahni() without registering anything
// again. The installed build is 5 and the feed offers 6.
class StazeniTest : public test::DomovSeSluzbou {
 protected:
  void SetUp() override {
    test::DomovSeSluzbou::SetUp();
    aplikace = domov / "Applications";
    fs::create_directories(aplikace);
    instalovana = test::vytvorSkriptovyBalicek(aplikace, "Uxo Týrka.app", 5, "#!/bin/sh\nexit 0\n");
    // Taken before any download, as the state the installed bundle must still have after each
    // outcome.
    otiskStare = test::otisk(instalovana);
    zdroj = domov / "zdroj";
    klic = std::make_unique<test::KlicPodpisu>(domov.cesta());
    // The feed says 6 whatever the archive holds, so a bundle with another build number gets past
    // the feed and has to be caught by its own Info.plist.
    sluzba.nastav("GET", "/api/aktualizace", [this](const test::ZaznamPozadavku&) {
      nlohmann::json j = {{"verze", 6}, {"minimalni", 3}};
      // An unset signature leaves the key out of the JSON altogether, rather than sending an empty
      // string.
      if (podpis) j["podpis"] = *podpis;
      if (velikost) j["velikost"] = *velikost;
      return test::OdpovedSluzby::json(j);
    });
    sluzba.nastav("GET", "/api/aktualizace/stahnout", [this](const test::ZaznamPozadavku&) {
      test::OdpovedSluzby o{200, archivBajty, "application/gzip", {}};
      o.bezKonce = bezKonce;
      return o;
    });
  }

  // Packs `polozky` from `zdroj`, signs the bytes and serves them.
  void podavej(const std::vector<std::string>& polozky) {
    const auto a = domov / "archiv.tar.gz";
    fs::remove(a);
    test::zabal(a, zdroj, polozky);
    // Bytes and signature come from the same file, so they match on return. A case that wants a
    // mismatch changes one of them after this call.
    archivBajty = test::prectiSoubor(a);
    podpis = klic->podpisBase64(a);
  }

  // Turns the fixture's fields into one download call. `server` is given only when another service
  // than `sluzba` should answer.
  VysledekStazeni stahni(std::optional<std::string> server = std::nullopt) {
    ParametryStazeni p;
    p.server = server.value_or(sluzba.adresa());
    p.token = "tajny-token";
    p.balicek = instalovana;
    p.vlastniVerze = 5;
    p.klic = klic->verejnyBase64();
    p.strop_B = strop;
    p.rezervaDisku_B = rezerva;
    return stahniAktualizaci(p);
  }
  std::optional<std::uint64_t> velikost;  // "velikost" in the feed
  bool bezKonce = false;                  // the download never ends
  std::uint64_t strop = kStropAktualizace_B;
  std::uint64_t rezerva = kRezervaDiskuAktualizace_B;

  fs::path aplikace, instalovana, zdroj;
  std::map<std::string, std::string> otiskStare;
  std::unique_ptr<test::KlicPodpisu> klic;
  std::string archivBajty;
  std::optional<std::string> podpis;
};

TEST_F(StazeniTest, PodepsanyArchivDaOverenyBalicekVedleInstalovaneho) {
  test::vytvorSkriptovyBalicek(zdroj, "Uxo Týrka.app", 6, "#!/bin/sh\nexit 0\n");
  podavej({"Uxo Týrka.app"});
  const auto v = stahni();
  ASSERT_TRUE(v.balicek) << ::testing::PrintToString(log.radky());
  EXPECT_EQ(v.verzeSluzby, 6);
  EXPECT_EQ(v.minimalni, 3);
  EXPECT_EQ(v.balicek->filename(), "Uxo Týrka.app");
  // The bundle lies two levels down, as "<unpack folder>/obsah/Uxo Týrka.app", hence parent_path()
  // twice.
  const auto rozbaleni = v.balicek->parent_path().parent_path();
  EXPECT_EQ(rozbaleni.parent_path(), aplikace);
  // rfind with position 0 can match only at the start, so this is a prefix test; the rest of the
  // name is left open.
  EXPECT_EQ(rozbaleni.filename().string().rfind(".zrm-tyrka-aktualizace-", 0), 0u);
  EXPECT_EQ(fs::status(rozbaleni).permissions(), fs::perms::owner_all);
  // Fingerprints hold modes and link targets too, so unpacking has to keep those as well as the
  // contents.
  EXPECT_EQ(test::otisk(*v.balicek), test::otisk(zdroj / "Uxo Týrka.app"));
  EXPECT_EQ(test::obsahSlozky(rozbaleni), std::vector<std::string>{"obsah"});  // the archive is gone
  EXPECT_EQ(test::otisk(instalovana), otiskStare);
  EXPECT_TRUE(log.radky().empty());
  // The requests: the client header and the token on both.
  for (const char* cesta : {"/api/aktualizace", "/api/aktualizace/stahnout"}) {
    const auto z = sluzba.posledni(cesta);
    ASSERT_TRUE(z) << cesta;
    EXPECT_EQ(z->hlavicka("Authorization"), "Bearer tajny-token");
    EXPECT_EQ(z->hlavicka("X-Uxo-Klient"), klientTyrky());
  }
  // An old-named bundle in the archive is taken too.
  fs::remove_all(rozbaleni);
  // Only the folder's name changes; podavej() then packs and signs afresh, so the name is all that
  // differs from the accepted archive above.
  fs::rename(zdroj / "Uxo Týrka.app", zdroj / "UxoMluvka.app");
  podavej({"UxoMluvka.app"});
  const auto v2 = stahni();
  ASSERT_TRUE(v2.balicek);
  EXPECT_EQ(v2.balicek->filename(), "UxoMluvka.app");
}

TEST_F(StazeniTest, KazdeOdmitnutiMaSvujRadekABalicekZustaneStejny) {
  const std::string dobry = "#!/bin/sh\nexit 0\n";
  // `priprav` builds, signs and, where needed, spoils the archive; `radek` is the exact refusal.
  // `stahuje` tells whether the archive is requested before the refusal falls.
  struct Pripad {
    const char* nazev;
    std::function<void()> priprav;
    std::string radek;
    bool stahuje = true;
  };
  // The lambdas capture by reference and run later in the loop, while the expected lines are put
  // together here, when the table is built.
  const std::vector<Pripad> pripady = {
      {"změněný bajt", [&] {
         test::vytvorSkriptovyBalicek(zdroj, "Uxo Týrka.app", 6, dobry);
         podavej({"Uxo Týrka.app"});
         // Flips the lowest bit of the middle byte after signing: of 1001 bytes, the one at index
         // 500. The signature still belongs to the unchanged file.
         archivBajty[archivBajty.size() / 2] ^= 0x01;
       },
       "aktualizace odmítnuta: podpis nesedí"},
      {"jiný klíč", [&] {
         test::vytvorSkriptovyBalicek(zdroj, "Uxo Týrka.app", 6, dobry);
         podavej({"Uxo Týrka.app"});
         test::KlicPodpisu jiny(domov.cesta());
         // A proper signature of these very bytes, but stahni() passes the public half of `klic`,
         // not of `jiny`.
         podpis = jiny.podpisBase64(domov / "archiv.tar.gz");
       },
       "aktualizace odmítnuta: podpis nesedí"},
      {"bez podpisu", [&] {
         test::vytvorSkriptovyBalicek(zdroj, "Uxo Týrka.app", 6, dobry);
         podavej({"Uxo Týrka.app"});
         // The gap shows in the feed already, so this is the one case that expects no archive
         // request.
         podpis.reset();
       },
       "aktualizace odmítnuta: chybí podpis", false},
      {"dvě tečky", [&] {
         test::vytvorSkriptovyBalicek(zdroj, "Uxo Týrka.app", 6, dobry);
         // The file lies in the home, one level above `zdroj`, so "../ven.txt" exists and tar can
         // pack it.
         std::ofstream(domov / "ven.txt") << "ven";
         podavej({"Uxo Týrka.app", "../ven.txt"});
       },
       "aktualizace odmítnuta: cesta mimo složku: ../ven.txt"},
      {"absolutní cesta", [&] {
         test::vytvorSkriptovyBalicek(zdroj, "Uxo Týrka.app", 6, dobry);
         std::ofstream(domov / "abs.txt") << "abs";
         podavej({"Uxo Týrka.app", (domov / "abs.txt").string()});
       },
       "aktualizace odmítnuta: cesta mimo složku: " + (domov / "abs.txt").string()},
      {"odkaz ven", [&] {
         test::vytvorSkriptovyBalicek(zdroj, "Uxo Týrka.app", 6, dobry);
         // Counted from Contents, the first ".." is the bundle, the second the folder holding it,
         // and the third lies outside the unpacked tree. The expected line names the link, not its
         // target.
         fs::create_symlink("../../..", zdroj / "Uxo Týrka.app/Contents/ven");
         podavej({"Uxo Týrka.app"});
       },
       "aktualizace odmítnuta: cesta mimo složku: Uxo Týrka.app/Contents/ven"},
      {"stejné sestavení", [&] {
         // The feed offers 6 but the bundle carries 5, equal to the installed build, and equal is
         // not newer.
         test::vytvorSkriptovyBalicek(zdroj, "Uxo Týrka.app", 5, dobry);
         podavej({"Uxo Týrka.app"});
       },
       "aktualizace odmítnuta: verze 5 není novější"},
      {"program selže", [&] {
         // Signature, paths and build number are all in order here; only running the program
         // brings out the failure.
         test::vytvorSkriptovyBalicek(zdroj, "Uxo Týrka.app", 6, "#!/bin/sh\nexit 3\n");
         podavej({"Uxo Týrka.app"});
       },
       "aktualizace odmítnuta: nová verze se nespustila"},
      {"jiná aplikace", [&] {
         test::vytvorSkriptovyBalicek(zdroj, "Jina.app", 6, dobry);
         podavej({"Jina.app"});
       },
       "aktualizace odmítnuta: v archivu není aplikace"},
      {"stažení 500", [&] {
         test::vytvorSkriptovyBalicek(zdroj, "Uxo Týrka.app", 6, dobry);
         podavej({"Uxo Týrka.app"});
         // The loop calls stahni() twice for each case, so the fault is set for two requests.
         sluzba.nastavPoruchu("GET", "/api/aktualizace/stahnout", {.stav = 500, .kolikrat = 2});
       },
       "aktualizace odmítnuta: stažení se nepovedlo"},
  };
  for (const auto& p : pripady) {
    SCOPED_TRACE(p.nazev);
    // Bundles are written over what is already there, so without this the link made for "odkaz
    // ven" would be packed into the archives of later cases.
    fs::remove_all(zdroj);
    // Drops the remembered refusal. The first two cases expect the same line, and a repeated
    // refusal is not logged, so the second would otherwise find an empty log.
    fs::remove(domov / ".config/zrm-tyrka/aktualizace-odmitnuta");
    sluzba.vymazZaznam();
    log.vymaz();
    p.priprav();
    const auto v = stahni();
    EXPECT_FALSE(v.balicek);
    EXPECT_EQ(v.odmitnuti, p.radek);
    EXPECT_EQ(log.radky(), std::vector<std::string>{p.radek});
    // Counted before the repeated call below, which may add requests of its own.
    EXPECT_EQ(sluzba.pocet("/api/aktualizace/stahnout"), p.stahuje ? 1u : 0u);
    EXPECT_EQ(test::otisk(instalovana), otiskStare);
    EXPECT_EQ(test::obsahSlozky(aplikace), std::vector<std::string>{"Uxo Týrka.app"});
    // Logged once: the same refusal again says nothing more.
    const auto znovu = stahni();
    EXPECT_FALSE(znovu.balicek);
    EXPECT_FALSE(znovu.odmitnuti);
    EXPECT_EQ(log.radky().size(), 1u);
    sluzba.zrusPoruchy();
  }
}

TEST_F(StazeniTest, StazeniMaStropAVolnyDiskZustava) {
  const std::string dobry = "#!/bin/sh\nexit 0\n";
  test::vytvorSkriptovyBalicek(zdroj, "Uxo Týrka.app", 6, dobry);
  podavej({"Uxo Týrka.app"});
  // The true packed length, from which the table derives a declared size that fits exactly and one
  // that is half of it.
  const std::uint64_t delka = archivBajty.size();
  struct Pripad {
    const char* nazev;
    std::optional<std::uint64_t> velikost;
    bool bezKonce;
    std::uint64_t strop;
    std::uint64_t rezerva;
    std::string radek;  // empty: a verified bundle
    bool stahuje;
  };
  const std::string velka = "aktualizace odmítnuta: aktualizace je větší než povolený limit";
  const std::string misto = "aktualizace odmítnuta: na disku aplikace je málo místa";
  // The cap is 8 << 20 = 8388608 bytes. A declared 8388609 is refused without a request, while an
  // endless body or one past its declared size is refused only once the transfer has begun. A
  // reserve of 1 << 60 bytes is more than a disk has free, so that row also ends before the
  // request; the other rows set it to 0 to keep the reserve out of play.
  const std::vector<Pripad> pripady = {
      {"nekonečné stažení", std::nullopt, true, 8u << 20, 0, velka, true},
      {"nekonečné stažení s uvedenou velikostí", delka, true, 8u << 20, 0, velka, true},
      {"delší než uvedená velikost", delka / 2, false, 8u << 20, 0, velka, true},
      {"uvedená velikost nad stropem", (8u << 20) + 1, false, 8u << 20, 0, velka, false},
      {"bez rezervy na disku", delka, false, 8u << 20, std::uint64_t(1) << 60, misto, false},
      {"přesně uvedená velikost", delka, false, 8u << 20, 0, "", true},
  };
  for (const auto& p : pripady) {
    SCOPED_TRACE(p.nazev);
    // The first four rows expect the same line, so a refusal kept from one would silence the next.
    fs::remove(domov / ".config/zrm-tyrka/aktualizace-odmitnuta");
    sluzba.vymazZaznam();
    log.vymaz();
    // The handlers read the first two of these fields and stahni() the last two, so they must be
    // set before the call.
    velikost = p.velikost;
    bezKonce = p.bezKonce;
    strop = p.strop;
    rezerva = p.rezerva;
    const auto v = stahni();
    EXPECT_EQ(sluzba.pocet("/api/aktualizace/stahnout"), p.stahuje ? 1u : 0u);
    EXPECT_EQ(test::otisk(instalovana), otiskStare);
    if (p.radek.empty()) {
      ASSERT_TRUE(v.balicek) << ::testing::PrintToString(log.radky());
      // The accepted bundle's whole unpack folder goes, and the refusal checks below are skipped
      // for this row.
      fs::remove_all(v.balicek->parent_path().parent_path());
      continue;
    }
    EXPECT_FALSE(v.balicek);
    EXPECT_EQ(v.odmitnuti, p.radek);
    // Nothing of the download stays beside the bundle.
    EXPECT_EQ(test::obsahSlozky(aplikace), std::vector<std::string>{"Uxo Týrka.app"});
  }
}

TEST_F(StazeniTest, TestovaciKlicJenProAdresuTohotoPocitace) {
  domov.nastavPromennou("ZRM_TEST_KLIC_AKTUALIZACE", "testovaci-klic");
  // IPv4, the name localhost and bracketed IPv6 count as this computer, with or without a port.
  // The addresses further down carry the same text as user info, in the path or at the front of a
  // longer host name, so a plain substring or prefix match would fail there. EXPECT_NE leaves open
  // which other result those give.
  for (const char* adresa : {"http://127.0.0.1:8080", "https://localhost/", "http://[::1]:9/"})
    EXPECT_EQ(klicAktualizaci(adresa), std::optional<std::string>("testovaci-klic")) << adresa;
  // User info before another host: the requests go to that host, so its feed gets no key of its choosing.
  for (const char* adresa : {"https://127.0.0.1:1@updates.invalid/", "https://localhost@updates.invalid",
                             "https://updates.invalid/127.0.0.1", "https://127.0.0.1.updates.invalid/"})
    EXPECT_NE(klicAktualizaci(adresa), std::optional<std::string>("testovaci-klic")) << adresa;
}

TEST_F(StazeniTest, NovejsiNebezStejnaVerzeNicNestahujeABezKliceNic) {
  test::vytvorSkriptovyBalicek(zdroj, "Uxo Týrka.app", 6, "#!/bin/sh\nexit 0\n");
  podavej({"Uxo Týrka.app"});
  // Filled by hand because stahni() fixes the own build at 5 and passes a key on each call.
  ParametryStazeni p;
  p.server = sluzba.adresa();
  p.token = "tajny-token";
  p.balicek = instalovana;
  // Own build 6 against an offered 6: nothing newer, so no bundle.
  p.vlastniVerze = 6;
  p.klic = klic->verejnyBase64();
  EXPECT_FALSE(stahniAktualizaci(p).balicek);
  p.vlastniVerze = 5;
  p.klic.reset();
  const auto v = stahniAktualizaci(p);
  EXPECT_FALSE(v.balicek);
  EXPECT_EQ(v.odmitnuti, "aktualizace odmítnuta: sestavení nemá klíč aktualizací");
  // The record is not cleared between the two calls, so this zero covers both.
  EXPECT_EQ(sluzba.pocet("/api/aktualizace/stahnout"), 0u);
  EXPECT_EQ(test::obsahSlozky(aplikace), std::vector<std::string>{"Uxo Týrka.app"});
}

// Runs `prace` on a thread of its own that, when the tests run as root, has given up root's right to pass
// over file permissions (on Linux capabilities belong to a thread, and access(2) of a root process asks the
// permitted ones): a folder without write permission is then one for it as for any user.
void bezPravaPrepsat(const std::function<void()>& prace) {
  // A thread can't take back a permitted capability it has dropped, so the loss is confined to one
  // that ends here. A non-root run goes straight to `prace`.
  std::thread t([&] {
    if (::geteuid() == 0) {
      // Version 3 of the interface spreads the capability bits over two 32-bit elements, hence the
      // array; pid 0 means the calling thread.
      __user_cap_header_struct hlavicka{_LINUX_CAPABILITY_VERSION_3, 0};
      __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3]{};
      ASSERT_EQ(::syscall(SYS_capget, &hlavicka, data), 0);
      // Capability c is bit c % 32 of element c / 32. CAP_DAC_OVERRIDE is 1 and
      // CAP_DAC_READ_SEARCH is 2, so bits 1 and 2 of data[0] are cleared, and the rest stays as
      // capget read it.
      for (const int c : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH}) {
        data[c / 32].effective &= ~(1u << (c % 32));
        data[c / 32].permitted &= ~(1u << (c % 32));
        data[c / 32].inheritable &= ~(1u << (c % 32));
      }
      // A failed ASSERT returns from this lambda only: the failure is recorded and `prace` does
      // not run, but the calling test goes on.
      ASSERT_EQ(::syscall(SYS_capset, &hlavicka, data), 0);
    }
    prace();
  });
  // Joining before the return keeps `prace` and the caller's variables, held by reference, alive
  // for the thread and makes its results readable.
  t.join();
}

TEST_F(StazeniTest, SlozkaBezPravaZapisuNicNestahuje) {
  test::vytvorSkriptovyBalicek(zdroj, "Uxo Týrka.app", 6, "#!/bin/sh\nexit 0\n");
  podavej({"Uxo Týrka.app"});
  // Set only after the bundle is installed and the archive made. 0555 still lets the folder be
  // listed and entered, but nothing can be created in it.
  fs::permissions(aplikace, fs::perms(0555));
  VysledekStazeni v;
  bezPravaPrepsat([&] { v = stahni(); });
  // Given back before the checks, as a non-root user could not delete anything from the folder
  // without it.
  fs::permissions(aplikace, fs::perms(0755));
  EXPECT_FALSE(v.balicek);
  EXPECT_EQ(log.radky(), std::vector<std::string>{"aktualizace odmítnuta: do složky aplikace nejde zapisovat"});
  EXPECT_EQ(sluzba.pocet("/api/aktualizace/stahnout"), 0u);
}

TEST_F(StazeniTest, PrerusenyPrenosSeOdmitneANicNezustane) {
  // The padding follows a "#", so the longer script is still valid and exits with 0.
  test::vytvorSkriptovyBalicek(zdroj, "Uxo Týrka.app", 6, std::string("#!/bin/sh\nexit 0\n#") + std::string(300000, 'x'));
  podavej({"Uxo Týrka.app"});
  // Half the archive, then silence until the service goes away: the connection breaks mid-body.
  auto kratka = std::make_unique<test::FakeService>();
  kratka->nastav("GET", "/api/aktualizace", [this](const test::ZaznamPozadavku&) {
    return test::OdpovedSluzby::json({{"verze", 6}, {"podpis", *podpis}});
  });
  kratka->nastav("GET", "/api/aktualizace/stahnout", [this](const test::ZaznamPozadavku&) {
    return test::OdpovedSluzby{200, archivBajty, "application/gzip", {}};
  });
  // The stall of 60 s outlasts each 30 s wait below, so the transfer is still open when the test
  // looks at the disk.
  kratka->nastavPoruchu("GET", "/api/aktualizace/stahnout", {.zaseknuti = 60s});
  std::optional<VysledekStazeni> v;
  // The address is copied into the lambda because `kratka` is destroyed while the thread runs. `v`
  // is written there and read only after the join.
  std::thread t([&, adresa = kratka->adresa()] { v = stahni(adresa); });
  // EXPECT rather than ASSERT: an early return would destroy a joinable std::thread, which ends
  // the whole program.
  EXPECT_TRUE(test::pockejNa([&] { return kratka->pocet("/api/aktualizace/stahnout") == 1; }, 30s));
  // The first half is on disk (the download's temporary file in the unpack folder).
  EXPECT_TRUE(test::pockejNa([&] {
    // Anything beside the installed bundle is taken for the unpack folder, and a non-empty file
    // directly in it shows that bytes have arrived.
    for (const auto& n : test::obsahSlozky(aplikace))
      if (n != "Uxo Týrka.app")
        for (const auto& f : fs::directory_iterator(aplikace / n))
          if (fs::is_regular_file(f) && fs::file_size(f) > 0) return true;
    return false;
  }, 30s));
  // Before the join, since losing the service is what breaks the transfer and lets stahni()
  // return.
  kratka.reset();
  t.join();
  ASSERT_TRUE(v);
  EXPECT_FALSE(v->balicek);
  EXPECT_EQ(log.radky(), std::vector<std::string>{"aktualizace odmítnuta: stažení se nepovedlo"});
  // The partial file and its unpack folder must both be gone by the time stahni() has returned.
  EXPECT_EQ(test::obsahSlozky(aplikace), std::vector<std::string>{"Uxo Týrka.app"});
  EXPECT_EQ(test::otisk(instalovana), otiskStare);
}

}  // namespace
}  // namespace tyrka
