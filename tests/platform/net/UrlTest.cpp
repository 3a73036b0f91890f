/*
 * Pins the address rules of the HTTP layer: how URLs are built, which addresses and redirects are
 * accepted, and which size and time limits a request gets. Most tests walk a table of inputs with
 * expected results and print the failing input, so a new case is usually one more row. The checks
 * build on one notion of loopback, tried first on a bare host, then on whole URLs, then on a
 * redirect's source and target. Refused addresses must raise ChybaSite with the kind
 * nepovolenaAdresa, while misuse by the caller raises std::invalid_argument.
 */
#include "platform/net/Http.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace tyrka::net;

// Escaping works on UTF-8 bytes, not characters: "ž" is the bytes C5 BE and becomes %C5%BE. The
// row with a NUL passes its length, 3, because a plain literal would end after "a". Two dots come
// through unchanged, so encoding alone does not neutralise a parent-directory segment.
TEST(Url, SegmentKeepsOnlyUnreservedCharacters) {
  const std::vector<std::pair<std::string, std::string>> pripady = {
      {"abcXYZ019-._~", "abcXYZ019-._~"},
      {"a b", "a%20b"},
      {"a/b", "a%2Fb"},
      {"..", ".."},
      {"?#&=+%", "%3F%23%26%3D%2B%25"},
      {"žluťoučký", "%C5%BElu%C5%A5ou%C4%8Dk%C3%BD"},
      {std::string("a\0b", 3), "a%00b"},
      {"\r\n", "%0D%0A"},
      {"", ""},
  };
  for (const auto& [vstup, ocekavane] : pripady) EXPECT_EQ(zakodujSegment(vstup), ocekavane) << vstup;
}

// Each list element of spojUrl is one segment, so the slash inside "a b/c" turns into %2F, whereas
// pripojCestu takes a whole path and keeps its slashes. Trailing slashes of the base collapse, and
// an empty last segment yields a closing slash.
TEST(Url, JoiningNeitherDoublesNorDropsSlashes) {
  EXPECT_EQ(spojUrl("https://x.cz", {"api", "video", "a b/c"}), "https://x.cz/api/video/a%20b%2Fc");
  EXPECT_EQ(spojUrl("https://x.cz/", {"api"}), "https://x.cz/api");
  EXPECT_EQ(spojUrl("https://x.cz/pre//", {"api", ""}), "https://x.cz/pre/api/");
  EXPECT_EQ(spojUrl("https://x.cz", {}), "https://x.cz");
  EXPECT_EQ(pripojCestu("https://x.cz/", "/api/aktualizace/stahnout"), "https://x.cz/api/aktualizace/stahnout");
  EXPECT_EQ(pripojCestu("http://127.0.0.1:8080", "api/ja"), "http://127.0.0.1:8080/api/ja");
}

TEST(Url, LoopbackHosts) {
  const std::vector<std::pair<std::string, bool>> pripady = {
      {"127.0.0.1", true},   {"127.1.2.3", true},       {"127.255.255.254", true}, {"localhost", true},
      {"LocalHost", true},   {"::1", true},             {"[::1]", true},           {"128.0.0.1", false},
      {"10.1.2.3", false},   {"0.0.0.0", false},        {"::", false},             {"::ffff:127.0.0.1", false},
      {"localhost.", false}, {"127.0.0.1.nip.io", false}, {"example.invalid", false}, {"", false},
  };
  for (const auto& [host, ocekavane] : pripady) EXPECT_EQ(jeLoopback(host), ocekavane) << host;
}

TEST(Url, OnlyHttpsOrLoopbackHttpIsAllowed) {
  const std::vector<std::string> povolene = {
      "https://tyrka.example.cz/api/ja", "https://10.1.2.3/", "http://127.0.0.1:1234/x", "http://localhost/",
      "http://[::1]:80/", "HTTP://127.0.0.2/", "https://user@host.example/",
  };
  for (const auto& url : povolene) EXPECT_NO_THROW(overAdresu(url)) << url;

  const std::vector<std::string> zakazane = {
      "http://example.invalid/", "http://10.1.2.3/", "http://192.168.0.1:8080/x", "ftp://127.0.0.1/",
      "file:///etc/passwd",      "http://127.0.0.1.nip.io/", "http://localhost.example/", "gopher://localhost/",
      "",                        "not a url", "http:///nohost",
  };
  for (const auto& url : zakazane) {
    // EXPECT_THROW would check only the exception's type; catching it by hand lets the test
    // compare the kind too.
    try {
      overAdresu(url);
      ADD_FAILURE() << "allowed: " << url;
    } catch (const ChybaSite& e) {
      EXPECT_EQ(e.druh(), ChybaPrenosu::nepovolenaAdresa) << url << ": " << e.what();
    }
  }
}

// The verdict depends on both ends: loopback may redirect to loopback on another port or out to
// https, but a remote source may not reach loopback even over https. The relative target "/b" is
// accepted because it stays on the source's host.
TEST(Url, RedirectToThisComputerOnlyFromThisComputer) {
  struct Pripad {
    const char* odkud;
    const char* kam;
    bool povoleno;
  };
  const Pripad pripady[] = {
      {"https://tyrka.example.cz/a", "https://jinde.example.cz/b", true},
      {"https://tyrka.example.cz/a", "/b", true},
      {"http://127.0.0.1:8080/a", "http://127.0.0.1:9090/b", true},
      {"http://127.0.0.1:8080/a", "http://localhost/b", true},
      {"http://127.0.0.1:8080/a", "https://tyrka.example.cz/b", true},
      {"https://tyrka.example.cz/a", "http://127.0.0.1:8080/admin", false},
      {"https://tyrka.example.cz/a", "https://127.0.0.1/admin", false},
      {"https://tyrka.example.cz/a", "https://localhost/admin", false},
      {"https://tyrka.example.cz/a", "https://[::1]:631/", false},
      {"https://tyrka.example.cz/a", "http://10.0.0.1/", false},
  };
  for (const auto& p : pripady) {
    if (p.povoleno) {
      EXPECT_NO_THROW(tyrka::net::overPresmerovani(p.odkud, p.kam)) << p.odkud << " -> " << p.kam;
      continue;
    }
    try {
      tyrka::net::overPresmerovani(p.odkud, p.kam);
      ADD_FAILURE() << "allowed: " << p.odkud << " -> " << p.kam;
    } catch (const ChybaSite& e) {
      EXPECT_EQ(e.druh(), ChybaPrenosu::nepovolenaAdresa) << p.kam << ": " << e.what();
    }
  }
}

TEST(Url, SettingAHeaderReplacesEveryCaseVariant) {
  Pozadavek p;
  p.hlavicky = {{"authorization", "a"}, {"X-Jina", "1"}, {"AUTHORIZATION", "b"}};
  p.nastavHlavicku("Authorization", "Bearer c");
  // Three headers go in, and the two spellings of authorization collapse into one, leaving 2.
  ASSERT_EQ(p.hlavicky.size(), 2u);
  EXPECT_EQ(najdiHlavicku(p.hlavicky, "aUtHoRiZaTiOn"), "Bearer c");
  EXPECT_EQ(najdiHlavicku(p.hlavicky, "x-jina"), "1");
  EXPECT_EQ(najdiHlavicku(p.hlavicky, "chybi"), std::nullopt);
}

TEST(Url, BodyOnGetIsAProgrammingError) {
  Pozadavek p;
  p.url = "http://127.0.0.1:9/";
  p.telo = std::string("x");
  EXPECT_THROW(proved(p), std::invalid_argument);
  // Body and URL stay from the first call, so only the method differs.
  p.metoda = Metoda::head;
  EXPECT_THROW(proved(p), std::invalid_argument);
}

TEST(Url, AddressOfThisComputerIsParsedNotGuessed) {
  const std::vector<std::pair<std::string, bool>> pripady = {
      {"http://127.0.0.1:8080", true},
      {"https://127.0.0.1/", true},
      {"http://localhost/api", true},
      {"http://[::1]:9000/", true},
      // User info before another host: the request would go to that host.
      {"https://127.0.0.1:1@updates.invalid/", false},
      {"https://localhost@updates.invalid/", false},
      {"http://127.0.0.1@127.0.0.1/", false},
      {"https://updates.invalid/127.0.0.1", false},
      {"https://updates.invalid/?h=127.0.0.1", false},
      {"https://127.0.0.1.nip.io/", false},
      {"ftp://127.0.0.1/", false},
      {"127.0.0.1", false},
      {"", false},
  };
  for (const auto& [url, ocekavane] : pripady) EXPECT_EQ(jeAdresaTohotoPocitace(url), ocekavane) << url;
}

TEST(Url, EveryRequestHasASizeLimitAndATotalDeadlineByKind) {
  Pozadavek dotaz;
  dotaz.url = "https://x.cz/api/ja";
  dotaz.casovyLimit_s = 5;
  // The variants are copied from the query before being changed, so they share its URL and, unless
  // overridden, its 5 s idle limit.
  Pozadavek odeslani = dotaz;
  odeslani.metoda = Metoda::put;
  odeslani.telo = TeloZeSouboru("/dev/null");
  Pozadavek stazeni = dotaz;
  stazeni.cilovySoubor = "/tmp/x";
  Pozadavek vlastni = dotaz;
  vlastni.celkovyLimit_s = 1.5;
  vlastni.nejviceBajtu = 100;
  Pozadavek dlouhy = dotaz;
  dlouhy.casovyLimit_s = 60;

  struct Pripad {
    const char* nazev;
    // A reference, so the requests above must outlive the table.
    const Pozadavek& p;
    std::uint64_t telo;
    DruhPozadavku druh;
    std::uint64_t nejvice;
    double celkem_s;
  };
  // Body size adds time at 32 s per MiB: 32 MiB gives 1024 s on top of the 10 s base. The size is
  // passed separately, so no file that large is needed. Memory bodies extend the deadline without
  // changing the kind, and explicit limits replace the computed ones.
  const std::vector<Pripad> pripady = {
      {"query, 5 s idle", dotaz, 0, DruhPozadavku::dotaz, kNejviceDotaz_B, 10},
      {"query, 60 s idle", dlouhy, 0, DruhPozadavku::dotaz, kNejviceDotaz_B, 90},
      {"query with 1 MiB from memory", dotaz, 1u << 20, DruhPozadavku::dotaz, kNejviceDotaz_B, 10 + 32},
      {"upload of 32 MiB", odeslani, 32u << 20, DruhPozadavku::odeslani, kNejviceDotaz_B, 10 + 1024},
      {"download", stazeni, 0, DruhPozadavku::stazeni, kNejviceStazeni_B, kNejdeleStazeni_s},
      {"the caller's own", vlastni, 0, DruhPozadavku::dotaz, 100, 1.5},
  };
  for (const auto& pr : pripady) {
    EXPECT_EQ(pr.p.druh(), pr.druh) << pr.nazev;
    const MezePozadavku m = mezePozadavku(pr.p, pr.telo);
    EXPECT_EQ(m.nejviceBajtu, pr.nejvice) << pr.nazev;
    EXPECT_DOUBLE_EQ(m.celkem_s, pr.celkem_s) << pr.nazev;
  }
}
