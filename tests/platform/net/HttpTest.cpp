/*
 * Runs the HTTP client against a fake service inside the test process and checks both sides of
 * each exchange: what the service recorded and what the caller got back. A test registers handlers
 * and, where needed, a fault such as a delay, a stall or a dropped connection, then sends a
 * request through proved. An HTTP status of any kind comes back as an answer, while transport
 * trouble is thrown as ChybaSite, which chybaZ turns into a value to compare. Handlers and faults
 * stay registered between requests, so their order within a test matters.
 */
#include "platform/net/Http.h"
#include "support/DocasnyDomov.h"
#include "support/FakeService.h"
#include "support/LogZachyt.h"
#include "support/Prikaz.h"
#include "support/Sha256.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <thread>

using namespace tyrka::net;
using namespace tyrka::test;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

using Hodiny = std::chrono::steady_clock;

// The fixed seed gives the same bytes on every run, so a failure can be repeated. The data covers
// the full byte range, zero bytes included, which shows up code that treats a body as text.
std::string nahodnaData(std::size_t n, unsigned seminko = 7) {
  std::mt19937 g(seminko);
  std::string s(n, '\0');
  for (auto& c : s) c = static_cast<char>(g() & 0xFF);
  return s;
}

// The stream closes when the function returns, so the whole content is in the file before a
// request opens it.
void zapis(const fs::path& p, const std::string& data) {
  std::ofstream ven(p, std::ios::binary);
  ven << data;
}

std::string precti(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Catching the error here lets a test go on to check its kind, text and duration. If the request
// succeeds, the test is marked as failed but keeps running, and the returned kind zadna then fails
// the caller's comparison as well.
ChybaSite chybaZ(const Pozadavek& p, std::stop_token stop = {}) {
  try {
    const Odpoved o = proved(p, stop);
    ADD_FAILURE() << "expected a transport error, got status " << o.stav;
  } catch (const ChybaSite& e) {
    return e;
  }
  return ChybaSite(ChybaPrenosu::zadna, "");
}

Pozadavek pozadavek(Metoda m, std::string url) {
  Pozadavek p;
  p.metoda = m;
  p.url = std::move(url);
  // This limits the time without progress, not the whole transfer, and keeps a stuck test short.
  // The total limit stays unset unless a test sets it.
  p.casovyLimit_s = 5;
  return p;
}

OdpovedSluzby ok(std::string telo = "ok") {
  OdpovedSluzby o;
  o.telo = std::move(telo);
  return o;
}

// GoogleTest builds a new fixture object for each test, so each one starts with its own service,
// free of the handlers, faults and records of the others.
class Http : public DocasnyDomovFixture {
 protected:
  FakeService sluzba;
  std::string url(const std::string& cesta) const { return sluzba.adresa() + cesta; }
};

}  // namespace

TEST_F(Http, HeadersArriveAsSentAndNothingIsAdded) {
  sluzba.nastav("POST", "/ozvena", [](const ZaznamPozadavku&) { return ok(); });
  auto p = pozadavek(Metoda::post, url("/ozvena"));
  p.hlavicky = {{"X-Uxo-Klient", "mac/7"}, {"Authorization", "Bearer abc.def"}, {"x-uxo-org", "org-1"},
                {"Content-Type", "application/json"}};
  p.telo = std::string(R"({"a":1})");
  ASSERT_EQ(proved(p).stav, 200);

  auto z = sluzba.posledni("/ozvena");
  ASSERT_TRUE(z);
  EXPECT_EQ(z->hlavicka("X-Uxo-Klient"), "mac/7");
  EXPECT_EQ(z->hlavicka("Authorization"), "Bearer abc.def");
  // Sent as "x-uxo-org" and looked up in capitals: header names compare without regard to case.
  EXPECT_EQ(z->hlavicka("X-UXO-ORG"), "org-1");
  EXPECT_EQ(z->hlavicka("Content-Type"), "application/json");
  // The body {"a":1} is 7 bytes long.
  EXPECT_EQ(z->hlavicka("Content-Length"), "7");
  // libcurl can add an Expect header to an upload by itself and then wait for an interim answer;
  // the client has to suppress that.
  EXPECT_FALSE(z->hlavicka("Expect"));

  // Without an explicit type no form type is invented.
  p.hlavicky.clear();
  // The body is still set here. For a POST with a body, libcurl would by default claim a form
  // content type.
  ASSERT_EQ(proved(p).stav, 200);
  z = sluzba.posledni("/ozvena");
  EXPECT_FALSE(z->hlavicka("Content-Type"));
}

TEST_F(Http, HeaderWithLineBreakIsRefusedWithoutARequest) {
  auto p = pozadavek(Metoda::get, url("/x"));
  // Sent as it stands, the value would end its own line and the rest would reach the server as a
  // second header, X-Vlozena.
  p.hlavicky = {{"X-Id", "a\r\nX-Vlozena: 1"}};
  EXPECT_EQ(chybaZ(p).druh(), ChybaPrenosu::jina);
  // A space is not allowed in a header name, so the name is checked as well as the value.
  p.hlavicky = {{"Spatny Nazev", "1"}};
  EXPECT_EQ(chybaZ(p).druh(), ChybaPrenosu::jina);
  EXPECT_TRUE(sluzba.pozadavky().empty());
}

TEST_F(Http, BodiesFromMemoryAndFilesArriveIntact) {
  // An odd length is no multiple of any even buffer size, so the last piece read from the file is
  // a short one.
  const std::string data = nahodnaData(300'001);
  const fs::path soubor = domov / "telo.bin";
  zapis(soubor, data);
  sluzba.nastav("POST", "/prijem", [](const ZaznamPozadavku&) { return ok(); });
  sluzba.nastav("PUT", "/prijem", [](const ZaznamPozadavku&) { return ok(); });
  sluzba.nastav("DELETE", "/prijem", [](const ZaznamPozadavku&) { return ok(); });
  sluzba.nastav("PATCH", "/prijem", [](const ZaznamPozadavku&) { return ok(); });

  struct Pripad {
    Metoda metoda;
    std::variant<std::monostate, std::string, TeloZeSouboru> telo;
    std::string ocekavane;
  };
  // A file body is given as path, start and length. Start 1000 with length 65537 covers bytes 1000
  // to 66536, one byte more than 64 KiB; start 299000 without a length runs to the end, 1001
  // bytes. The empty string and the missing body must both arrive as zero bytes.
  const std::vector<Pripad> pripady = {
      {Metoda::post, data, data},
      {Metoda::put, data, data},
      {Metoda::delete_, std::string("{}"), "{}"},
      {Metoda::patch, std::string(R"({"role":"admin"})"), R"({"role":"admin"})"},
      {Metoda::patch, std::monostate{}, ""},
      {Metoda::put, TeloZeSouboru{soubor}, data},
      {Metoda::post, TeloZeSouboru{soubor, 1000, 65537}, data.substr(1000, 65537)},
      {Metoda::put, TeloZeSouboru{soubor, 299'000, std::nullopt}, data.substr(299'000)},
      {Metoda::put, std::string(), ""},
      {Metoda::post, std::monostate{}, ""},
  };
  for (const auto& pr : pripady) {
    auto p = pozadavek(pr.metoda, url("/prijem"));
    p.telo = pr.telo;
    ASSERT_EQ(proved(p).stav, 200);
    auto z = sluzba.posledni("/prijem");
    ASSERT_TRUE(z);
    EXPECT_EQ(z->metoda, nazevMetody(pr.metoda));
    EXPECT_EQ(z->velikostTela, pr.ocekavane.size());
    // The size alone would miss bytes that were changed or taken from the wrong offset; the hash
    // catches both.
    EXPECT_EQ(z->sha256Tela, sha256Hex(pr.ocekavane)) << nazevMetody(pr.metoda) << " " << pr.ocekavane.size();
  }
}

TEST_F(Http, FileSliceBeyondTheEndFailsBeforeSending) {
  const fs::path soubor = domov / "kratky.bin";
  zapis(soubor, "12345");
  auto p = pozadavek(Metoda::put, url("/prijem"));
  // Start 3 plus length 10 asks for bytes up to 13 of a 5-byte file. Found out during the
  // transfer, this would leave the server with a body shorter than announced.
  p.telo = TeloZeSouboru{soubor, 3, 10};
  EXPECT_EQ(chybaZ(p).druh(), ChybaPrenosu::jina);
  p.telo = TeloZeSouboru{domov / "chybi.bin"};
  EXPECT_EQ(chybaZ(p).druh(), ChybaPrenosu::jina);
  // Covers both attempts above: neither the short file nor the missing one led to a request.
  EXPECT_TRUE(sluzba.pozadavky().empty());
}

TEST_F(Http, StatusCodesBodiesAndHeadersAreReturned) {
  struct Pripad {
    int stav;
    std::string telo;
  };
  const std::vector<Pripad> pripady = {
      {200, R"({"jmeno":"Aleš"})"}, {201, "vytvořeno"}, {204, ""}, {401, "neplatný token"},
      {404, ""},                    {500, "chyba"},     {503, "později"},
  };
  for (const auto& pr : pripady) {
    const std::string cesta = "/stav/" + std::to_string(pr.stav);
    // The case is captured by copy because the service belongs to the fixture and outlives the
    // local table.
    sluzba.nastav("GET", cesta, [pr](const ZaznamPozadavku&) {
      OdpovedSluzby o;
      o.stav = pr.stav;
      o.telo = pr.telo;
      o.hlavicky = {{"X-Pokus", "ano"}};
      return o;
    });
    const Odpoved o = proved(pozadavek(Metoda::get, url(cesta)));
    // Statuses such as 401 and 503 are ordinary results here, so callers must look at stav; the
    // absence of an exception does not mean success.
    EXPECT_EQ(o.stav, pr.stav);
    EXPECT_EQ(o.telo, pr.telo);
    EXPECT_EQ(o.hlavicka("x-pokus"), "ano");
    EXPECT_EQ(o.konecnaUrl, url(cesta));
  }

  // The GET supplies the length that the HEAD answer is compared with below.
  const Odpoved cele = proved(pozadavek(Metoda::get, url("/stav/200")));
  const Odpoved hlava = proved(pozadavek(Metoda::head, url("/stav/200")));
  EXPECT_EQ(hlava.stav, 200);
  EXPECT_EQ(hlava.telo, "");
  ASSERT_TRUE(hlava.hlavicka("content-length"));
  // A HEAD answer states the length of a body that does not follow. A client that waited for those
  // bytes would run into its time limit.
  EXPECT_EQ(hlava.hlavicka("content-length"), cele.hlavicka("content-length"));
  EXPECT_EQ(sluzba.posledni("/stav/200")->metoda, "HEAD");

  EXPECT_EQ(proved(pozadavek(Metoda::get, url("/nikde"))).stav, 404);
}

TEST_F(Http, IdleTimeOutFiresWhenTheServerGoesSilent) {
  sluzba.nastav("GET", "/pomalu", [](const ZaznamPozadavku&) { return ok(std::string(1000, 'x')); });
  struct Pripad {
    const char* nazev;
    Porucha porucha;
  };
  const std::vector<Pripad> pripady = {
      {"no answer at all", Porucha{.zpozdeni = 8s}},
      {"headers, then silence", Porucha{.zaseknuti = 8s}},
  };
  for (const auto& pr : pripady) {
    // Removes the fault of the previous case, so that each case runs with its own alone.
    sluzba.zrusPoruchy();
    sluzba.nastavPoruchu("GET", "/pomalu", pr.porucha);
    auto p = pozadavek(Metoda::get, url("/pomalu"));
    // With a 1 s limit against 8 s of silence, an end before 4 s can only come from the client.
    // The lower bound of 900 ms leaves a little room for timer rounding and still catches a
    // request that gives up at once.
    p.casovyLimit_s = 1;
    const auto zacatek = Hodiny::now();
    const ChybaSite e = chybaZ(p);
    const auto trvani = Hodiny::now() - zacatek;
    EXPECT_EQ(e.druh(), ChybaPrenosu::casovyLimit) << pr.nazev << ": " << e.what();
    EXPECT_GE(trvani, 900ms) << pr.nazev;
    EXPECT_LT(trvani, 4s) << pr.nazev;
  }
}

TEST_F(Http, SlowButSteadyAnswerIsNotAnIdleTimeOutButHitsTheTotalLimit) {
  const std::string telo(160, 'a');
  sluzba.nastav("GET", "/kapka", [telo](const ZaznamPozadavku&) { return ok(telo); });
  // 16 pieces, one every 150 ms: about 2.4 s in all, never 1 s without a byte.
  sluzba.nastavPoruchu("GET", "/kapka", Porucha{.pomaluPoBajtech = 10, .pomaluPauza = 150ms});
  auto p = pozadavek(Metoda::get, url("/kapka"));
  // The whole answer takes longer than this limit, so success shows that arriving bytes restart
  // the idle count.
  p.casovyLimit_s = 1;
  const Odpoved o = proved(p);
  EXPECT_EQ(o.stav, 200);
  EXPECT_EQ(o.telo, telo);

  // The same answer needs about 2.4 s, so a total limit of 1 s has to cut it off although data
  // keeps flowing.
  p.celkovyLimit_s = 1;
  const auto zacatek = Hodiny::now();
  EXPECT_EQ(chybaZ(p).druh(), ChybaPrenosu::casovyLimit);
  EXPECT_LT(Hodiny::now() - zacatek, 2s);
}

TEST_F(Http, CancellingFromAnotherThreadEndsAStalledRequestQuickly) {
  sluzba.nastav("GET", "/stoji", [](const ZaznamPozadavku&) { return ok(std::string(100, 'x')); });
  for (const Porucha& porucha : {Porucha{.zpozdeni = 20s}, Porucha{.zaseknuti = 20s}}) {
    sluzba.zrusPoruchy();
    sluzba.nastavPoruchu("GET", "/stoji", porucha);
    auto p = pozadavek(Metoda::get, url("/stoji"));
    // Longer than the 20 s fault, so the idle limit cannot be what ends the request.
    p.casovyLimit_s = 30;
    std::stop_source zastaveni;
    const auto zacatek = Hodiny::now();
    // The thread uses zastaveni by reference. It is declared after it, so it is joined before the
    // stop source is destroyed at the end of each round.
    std::jthread rusitel([&] {
      std::this_thread::sleep_for(300ms);  // the stop comes while the request waits for the slow answer
      zastaveni.request_stop();
    });
    const ChybaSite e = chybaZ(p, zastaveni.get_token());
    const auto trvani = Hodiny::now() - zacatek;
    EXPECT_EQ(e.druh(), ChybaPrenosu::zruseno) << e.what();
    // The stop comes at 300 ms, which leaves 1.2 s to notice it. Waiting for the server would take
    // 20 s.
    EXPECT_LT(trvani, 1500ms);
  }

  // Already cancelled: nothing is sent.
  sluzba.vymazZaznam();
  // A new source, stopped before the request starts; the record was emptied above so that the
  // count below covers this request alone.
  std::stop_source zastaveni;
  zastaveni.request_stop();
  EXPECT_EQ(chybaZ(pozadavek(Metoda::get, url("/stoji")), zastaveni.get_token()).druh(), ChybaPrenosu::zruseno);
  EXPECT_EQ(sluzba.pocet("/stoji"), 0u);
}

TEST_F(Http, PlainHttpToAnotherHostIsRefusedBeforeAnyConnection) {
  // Neither name is looked up nor address contacted: the refusal comes from the text alone.
  for (const std::string adresa : {"http://example.invalid/", "http://10.1.2.3/", "http://10.1.2.3:8080/api/ja"}) {
    auto p = pozadavek(Metoda::put, adresa);
    p.telo = std::string("tajné");
    p.hlavicky = {{"Authorization", "Bearer tajny"}};
    const auto zacatek = Hodiny::now();
    const ChybaSite e = chybaZ(p);
    EXPECT_EQ(e.druh(), ChybaPrenosu::nepovolenaAdresa) << adresa << ": " << e.what();
    // A library code of zero tells this refusal apart from a transfer that libcurl tried and
    // failed.
    EXPECT_EQ(e.kodKnihovny(), 0);
    EXPECT_LT(Hodiny::now() - zacatek, 1s) << adresa;
  }
}

TEST_F(Http, StreamedUploadOfALargeFileStaysInBoundedMemory) {
  constexpr std::size_t kVelikost = 50u << 20;
  const fs::path soubor = domov / "velky.bin";
  {
    std::ofstream ven(soubor, std::ios::binary);
    // One random block of 1 MiB is written 50 times, so preparing the file does not itself need 50
    // MiB of memory.
    const std::string kus = nahodnaData(1 << 20, 3);
    for (std::size_t i = 0; i < kVelikost / kus.size(); ++i) ven << kus;
  }
  const std::string otisk = sha256SouboruHex(soubor);
  // The service runs in this same process, so a stored copy of the body would count towards the
  // measured peak.
  sluzba.nastavLimitUlozeniTela(1 << 20);
  sluzba.nastav("PUT", "/velky", [](const ZaznamPozadavku&) { return ok(); });

  // VmHWM is the highest resident size of the process in kB; the result is 0 if the line is not
  // found.
  auto vrchol = [] {
    std::ifstream in("/proc/self/status");
    std::string radek;
    while (std::getline(in, radek))
      if (radek.rfind("VmHWM:", 0) == 0) return std::stol(radek.substr(6));  // kB
    return 0L;
  };
  {
    // Start the peak afresh so earlier work in this process does not hide growth.
    std::ofstream("/proc/self/clear_refs") << "5";
  }
  // Has to be read after the reset above and before the upload, or the difference would not
  // describe the upload.
  const long pred = vrchol();
  auto p = pozadavek(Metoda::put, url("/velky"));
  p.telo = TeloZeSouboru{soubor};
  ASSERT_EQ(proved(p).stav, 200);
  const long po = vrchol();

  const auto z = sluzba.posledni("/velky");
  ASSERT_TRUE(z);
  EXPECT_EQ(z->velikostTela, kVelikost);
  EXPECT_EQ(z->sha256Tela, otisk);
  EXPECT_FALSE(z->teloUlozeno);
  // The allowance is 16 MiB for a 50 MiB body, so a client that loaded the whole file into memory
  // would fail here.
  EXPECT_LT(po - pred, 16 * 1024) << "peak RSS grew by " << (po - pred) << " kB";
}

TEST_F(Http, RedirectsAreFollowedOnlyWhenAskedAndCredentialsStayHome) {
  // A second loopback address plays the part of another host without leaving the machine.
  FakeService jinde("127.0.0.2");
  jinde.nastav("GET", "/cil", [](const ZaznamPozadavku&) { return ok("jinde"); });
  jinde.nastav("PUT", "/cil", [](const ZaznamPozadavku&) { return ok("uloženo jinde"); });
  sluzba.nastav("GET", "/cil", [](const ZaznamPozadavku&) { return ok("doma"); });
  auto presmeruj = [&](std::string kam, int stav) {
    // The target and status are copied into the returned handler, because the parameters end with
    // this call while the handler runs later.
    return [kam, stav](const ZaznamPozadavku&) {
      OdpovedSluzby o;
      o.stav = stav;
      o.hlavicky = {{"Location", kam}};
      return o;
    };
  };
  sluzba.nastav("GET", "/ven", presmeruj(jinde.adresa() + "/cil", 302));
  sluzba.nastav("GET", "/doma", presmeruj("/cil", 301));
  sluzba.nastav("GET", "/nebezpecne", presmeruj("http://example.invalid/cil", 302));
  sluzba.nastav("POST", "/formular", presmeruj("/cil", 303));
  sluzba.nastav("PUT", "/nahraj", presmeruj(jinde.adresa() + "/cil", 307));

  auto p = pozadavek(Metoda::get, url("/ven"));
  // One header that is a credential and one that is not, so the test can tell dropping the secret
  // from dropping every header.
  p.hlavicky = {{"Authorization", "Bearer tajny"}, {"X-Uxo-Klient", "mac/7"}};

  // Not asked: the redirect itself is the answer.
  Odpoved o = proved(p);
  EXPECT_EQ(o.stav, 302);
  EXPECT_EQ(o.hlavicka("Location"), jinde.adresa() + "/cil");
  EXPECT_EQ(jinde.pozadavky().size(), 0u);

  // To another host: followed, without the credentials.
  p.sledujPresmerovani = true;
  o = proved(p);
  EXPECT_EQ(o.stav, 200);
  EXPECT_EQ(o.telo, "jinde");
  EXPECT_EQ(o.konecnaUrl, jinde.adresa() + "/cil");
  auto z = jinde.posledni("/cil");
  ASSERT_TRUE(z);
  EXPECT_FALSE(z->hlavicka("Authorization"));
  EXPECT_EQ(z->hlavicka("X-Uxo-Klient"), "mac/7");

  // Same host: credentials kept.
  p.url = url("/doma");
  // The Location here is the relative "/cil", which must be resolved against the address just
  // requested.
  o = proved(p);
  EXPECT_EQ(o.telo, "doma");
  EXPECT_EQ(sluzba.posledni("/cil")->hlavicka("Authorization"), "Bearer tajny");

  // To plain http elsewhere: refused before connecting.
  p.url = url("/nebezpecne");
  // Following is still switched on, so the address check has to cover each redirect target and not
  // just the first address.
  EXPECT_EQ(chybaZ(p).druh(), ChybaPrenosu::nepovolenaAdresa);

  // 303 after POST continues as a GET without the body.
  auto post = pozadavek(Metoda::post, url("/formular"));
  post.sledujPresmerovani = true;
  post.telo = std::string("x=1");
  post.hlavicky = {{"Content-Type", "application/x-www-form-urlencoded"}};
  o = proved(post);
  EXPECT_EQ(o.telo, "doma");
  z = sluzba.posledni("/cil");
  EXPECT_EQ(z->metoda, "GET");
  EXPECT_EQ(z->velikostTela, 0u);
  // The type described the form body; once the body is dropped it must go too.
  EXPECT_FALSE(z->hlavicka("Content-Type"));

  // 307 keeps the method and sends the file body again, whole.
  const std::string data = nahodnaData(200'000);
  zapis(domov / "kus.bin", data);
  auto put = pozadavek(Metoda::put, url("/nahraj"));
  put.sledujPresmerovani = true;
  put.telo = TeloZeSouboru{domov / "kus.bin"};
  put.hlavicky = {{"Authorization", "Bearer tajny"}};
  // The first server may already have taken the file body before redirecting, so the file must be
  // read again from its start. The hash of all 200,000 bytes would differ if sending went on from
  // where it stopped.
  o = proved(put);
  EXPECT_EQ(o.telo, "uloženo jinde");
  z = jinde.posledni("/cil");
  EXPECT_EQ(z->metoda, "PUT");
  EXPECT_EQ(z->sha256Tela, sha256Hex(data));
  EXPECT_FALSE(z->hlavicka("Authorization"));
}

TEST_F(Http, RedirectLoopEnds) {
  sluzba.nastav("GET", "/kolo", [](const ZaznamPozadavku&) {
    OdpovedSluzby o;
    o.stav = 302;
    o.hlavicky = {{"Location", "/kolo"}};
    return o;
  });
  auto p = pozadavek(Metoda::get, url("/kolo"));
  p.sledujPresmerovani = true;
  // Running out of redirects is reported as an error, not as a last 302 answer. The bound of 10
  // below counts the first request too.
  EXPECT_EQ(chybaZ(p).druh(), ChybaPrenosu::jina);
  EXPECT_LE(sluzba.pocet("/kolo"), 10u);
}

TEST_F(Http, DroppedOrRefusedConnectionIsAnErrorNotSuccess) {
  sluzba.nastav("PUT", "/kus", [](const ZaznamPozadavku&) { return ok(); });
  // The fault applies to one request, so the same address works again on the next attempt.
  sluzba.nastavPoruchu("PUT", "/kus", Porucha{.zavritSpojeni = true, .kolikrat = 1});
  auto p = pozadavek(Metoda::put, url("/kus"));
  p.telo = std::string("data");
  const ChybaSite e = chybaZ(p);
  EXPECT_EQ(e.druh(), ChybaPrenosu::spojeniPreruseno) << e.what();
  // The fault was used up: the next attempt goes through.
  EXPECT_EQ(proved(p).stav, 200);
  // One dropped request and one repeated by the test: the client did not resend the PUT by itself,
  // which could make a server act on it twice.
  EXPECT_EQ(sluzba.pocet("/kus"), 2u);

  // A port nobody listens on: held bound, not listening, so that no service of a test running beside can take it.
  const int s = ::socket(AF_INET, SOCK_STREAM, 0);
  // The zeroed address leaves the port at 0, which asks the system to choose a free one when
  // binding.
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
  // Reads back the chosen port. It is stored in network byte order, hence ntohs below.
  socklen_t d = sizeof a;
  ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &d);
  const int volny = ntohs(a.sin_port);
  const auto odmitnuti = pozadavek(Metoda::get, "http://127.0.0.1:" + std::to_string(volny) + "/");
  const ChybaSite prvni = chybaZ(odmitnuti);
  EXPECT_EQ(prvni.druh(), ChybaPrenosu::spojeniOdmitnuto);
  // The same failure reads the same every time (callers report it once by its text): libcurl's "after 0 ms"
  // is not part of it.
  EXPECT_EQ(std::string(prvni.what()).find(" ms"), std::string::npos) << prvni.what();
  // The port must survive the removal of the timing text, since it tells which service was
  // unreachable.
  EXPECT_NE(std::string(prvni.what()).find("port " + std::to_string(volny)), std::string::npos) << prvni.what();
  ::close(s);
}

TEST_F(Http, DownloadGoesIntoTheFileOnlyOnSuccess) {
  const std::string data = nahodnaData(500'000, 11);
  sluzba.nastav("GET", "/stahni", [data](const ZaznamPozadavku&) { return ok(data); });
  sluzba.nastav("GET", "/chybi", [](const ZaznamPozadavku&) {
    OdpovedSluzby o;
    o.stav = 404;
    o.telo = "nenalezeno";
    return o;
  });
  const fs::path slozka = domov / "stazene";
  fs::create_directories(slozka);
  const fs::path cil = slozka / "model.bin";
  // True when the folder holds the target file and nothing else, so a leftover temporary file
  // makes it false.
  auto jenCil = [&] {
    std::vector<std::string> jmena;
    for (const auto& e : fs::directory_iterator(slozka)) jmena.push_back(e.path().filename().string());
    return jmena == std::vector<std::string>{"model.bin"};
  };

  auto p = pozadavek(Metoda::get, url("/stahni"));
  p.cilovySoubor = cil;
  Odpoved o = proved(p);
  EXPECT_EQ(o.stav, 200);
  // The data went to the file, so the answer does not hold a second copy in memory.
  EXPECT_EQ(o.telo, "");
  EXPECT_EQ(precti(cil), data);
  EXPECT_TRUE(jenCil());

  // A failed answer leaves the earlier file as it was, and gives its body in memory.
  p.url = url("/chybi");
  // The target file is still set on this request; the 404 status is what sends the body to memory
  // instead.
  o = proved(p);
  EXPECT_EQ(o.stav, 404);
  EXPECT_EQ(o.telo, "nenalezeno");
  EXPECT_EQ(precti(cil), data);
  EXPECT_TRUE(jenCil());

  // So does a transfer that breaks off half way.
  sluzba.nastavPoruchu("GET", "/stahni", Porucha{.zaseknuti = 10s});
  p.url = url("/stahni");
  // The stall lasts 10 s, so the 1 s idle limit breaks the transfer off after the answer has
  // begun.
  p.casovyLimit_s = 1;
  EXPECT_EQ(chybaZ(p).druh(), ChybaPrenosu::casovyLimit);
  EXPECT_EQ(precti(cil), data);
  EXPECT_TRUE(jenCil());
}

TEST_F(Http, TlsCertificateIsVerified) {
  const fs::path klic = domov / "klic.pem", certifikat = domov / "cert.pem";
  // The certificate is self-signed but is in date and names localhost. Host name and validity are
  // therefore in order, and what remains to be refused is the missing trusted issuer.
  spustPrikaz({"openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
               "-keyout", klic.string(), "-out", certifikat.string(), "-days", "1", "-subj", "/CN=localhost",
               "-addext", "subjectAltName=DNS:localhost,IP:127.0.0.1"});
  httplib::SSLServer server(certifikat.c_str(), klic.c_str());
  ASSERT_TRUE(server.is_valid());
  int dotazu = 0;
  server.Get("/.*", [&](const httplib::Request&, httplib::Response& res) {
    ++dotazu;
    res.set_content("tajné", "text/plain");
  });
  // Binding comes before the thread starts, so the port is known here and the thread just has to
  // listen.
  const int port = server.bind_to_any_port("127.0.0.1");
  std::thread vlakno([&] { server.listen_after_bind(); });
  while (!server.is_running()) std::this_thread::sleep_for(1ms);

  // chybaZ returns even when the request fails, so the server is stopped and joined below. Leaving
  // the test with the thread still joinable would end the whole process.
  const ChybaSite e = chybaZ(pozadavek(Metoda::get, "https://localhost:" + std::to_string(port) + "/x"));
  server.stop();
  vlakno.join();
  EXPECT_EQ(e.druh(), ChybaPrenosu::tls) << e.what();
  // The server thread writes this counter, so it is read after the join. Zero means the connection
  // ended before any request was sent over it.
  EXPECT_EQ(dotazu, 0);
}

TEST_F(Http, ErrorTextNamesTheHostButNotThePath) {
  sluzba.nastavPoruchu("GET", "/s/.*", Porucha{.zavritSpojeni = true});
  // A path or query can itself be a secret, as with a share link, and error texts end up in logs;
  // the host is enough to find the cause.
  const ChybaSite e = chybaZ(pozadavek(Metoda::get, url("/s/tajny-odkaz?token=abc")));
  const std::string text = e.what();
  EXPECT_NE(text.find("GET 127.0.0.1"), std::string::npos) << text;
  EXPECT_EQ(text.find("tajny-odkaz"), std::string::npos) << text;
  EXPECT_EQ(text.find("token"), std::string::npos) << text;
}

namespace {

// Peak resident memory of this process so far.
long spickaPameti_kib() {
  // On Linux ru_maxrss is in KiB. It is a peak and does not fall when memory is freed.
  rusage r{};
  ::getrusage(RUSAGE_SELF, &r);
  return r.ru_maxrss;
}

// `n` zero bytes gzip-compressed: a small answer that unpacks to a huge one.
std::string gzipBomba(const fs::path& slozka, std::uintmax_t n) {
  const fs::path nuly = slozka / "nuly";
  { std::ofstream(nuly, std::ios::binary); }
  fs::resize_file(nuly, n);  // sparse: nothing is written
  // The compressed data is taken from the command's standard output, so the big file of zeros can
  // be removed at once.
  std::string gz = spustPrikaz({"gzip", "-c", "-9", nuly.string()}).vystup;
  fs::remove(nuly);
  return gz;
}

}  // namespace

TEST_F(Http, HostileAnswersEndAtTheSizeLimitWithoutGrowingMemory) {
  // 128 MiB of zeros pack to well under 1 MiB. The size on the wire therefore stays far below the
  // 16 MiB limit of the file case, and the limit has to count unpacked bytes to stop it.
  const std::string bomba = gzipBomba(domov.cesta(), 128ull << 20);
  ASSERT_LT(bomba.size(), 1u << 20);
  sluzba.nastav("GET", "/bomba", [bomba](const ZaznamPozadavku&) {
    OdpovedSluzby o;
    o.telo = bomba;
    o.typ = "application/octet-stream";  // a type the service would not compress again
    o.hlavicky = {{"Content-Encoding", "gzip"}};
    return o;
  });
  sluzba.nastav("GET", "/bez-konce", [](const ZaznamPozadavku&) {
    OdpovedSluzby o;
    o.telo = std::string(64 * 1024, 'x');
    o.typ = "application/octet-stream";
    o.bezKonce = true;
    return o;
  });
  sluzba.nastav("GET", "/chyba-bez-konce", [](const ZaznamPozadavku&) {
    OdpovedSluzby o;
    o.stav = 500;
    o.telo = std::string(64 * 1024, 'e');
    o.typ = "application/octet-stream";
    o.bezKonce = true;
    return o;
  });
  // An ordinary answer of 3 MiB: too large for the case that allows 1 MiB, and accepted at the end
  // where no limit is given.
  sluzba.nastav("GET", "/dlouha", [](const ZaznamPozadavku&) { return ok(std::string(3 << 20, 'd')); });

  struct Pripad {
    const char* nazev;
    std::string cesta;
    bool doSouboru;
    // Left empty, it makes the client fall back on a limit of its own, which the endless bodies
    // show to exist.
    std::optional<std::uint64_t> nejvice;
  };
  const std::vector<Pripad> pripady = {
      {"gzip bomb into memory", "/bomba", false, std::nullopt},
      {"endless body into memory", "/bez-konce", false, std::nullopt},
      {"endless error body", "/chyba-bez-konce", false, std::nullopt},
      {"endless download", "/bez-konce", true, 16u << 20},
      {"gzip bomb into a file", "/bomba", true, 16u << 20},
      {"stated length past a caller's limit", "/dlouha", false, 1u << 20},
  };
  const fs::path slozka = domov / "stazene";
  fs::create_directories(slozka);
  // Taken once before the loop, so the check after it covers the cases together. It allows 64 MiB,
  // half of what the bomb alone would need when held unpacked.
  const long pred = spickaPameti_kib();
  for (const auto& pr : pripady) {
    // A new capture for each case, so the single line expected below belongs to this request.
    LogZachyt log;
    auto p = pozadavek(Metoda::get, url(pr.cesta));
    if (pr.doSouboru) p.cilovySoubor = slozka / "soubor";
    p.nejviceBajtu = pr.nejvice;
    const ChybaSite e = chybaZ(p);
    EXPECT_EQ(e.druh(), ChybaPrenosu::prilisVelke) << pr.nazev << ": " << e.what();
    // One clear line in the log, with the host but not the path.
    const auto radky = log.radky();
    ASSERT_EQ(radky.size(), 1u) << pr.nazev;
    EXPECT_NE(radky[0].find("limit"), std::string::npos) << radky[0];
    EXPECT_EQ(radky[0].find(pr.cesta), std::string::npos) << radky[0];
    // Nothing of a refused download stays behind.
    EXPECT_TRUE(fs::is_empty(slozka)) << pr.nazev;
  }
  // 128 MiB unpacked and endless bodies, and memory grew by no more than a few limits' worth.
  EXPECT_LT(spickaPameti_kib() - pred, 64 * 1024);

  // Within the limit the same kinds of answer arrive whole.
  auto p = pozadavek(Metoda::get, url("/dlouha"));
  EXPECT_EQ(proved(p).telo.size(), 3u << 20);
}

TEST_F(Http, DrippingAnswerEndsAtTheQueryTotalDeadline) {
  sluzba.nastav("GET", "/kapky", [](const ZaznamPozadavku&) {
    OdpovedSluzby o;
    o.telo = "{\"a\":1}";
    o.typ = "application/octet-stream";  // a compressed answer would hold the drops back
    o.bezKonce = true;
    return o;
  });
  // Two bytes every 100 ms: never idle for the 3 s limit (a starved service thread on a loaded machine stays well
  // inside it), never done.
  sluzba.nastavPoruchu("GET", "/kapky", Porucha{.pomaluPoBajtech = 2, .pomaluPauza = 100ms});
  auto p = pozadavek(Metoda::get, url("/kapky"));
  p.casovyLimit_s = 3;
  // The caller sets no total limit, so the deadline that ends this request must be the client's
  // own default.
  ASSERT_FALSE(p.celkovyLimit_s);
  LogZachyt log;
  const ChybaSite e = chybaZ(p);
  EXPECT_EQ(e.druh(), ChybaPrenosu::casovyLimit) << e.what();
  // Idle and total limits share one error kind, so the word "celkový" in the text is what shows
  // which of them ended the request.
  EXPECT_NE(std::string(e.what()).find("celkový"), std::string::npos) << e.what();
  EXPECT_EQ(log.radky().size(), 1u);
}

TEST_F(Http, StopEndsAnEndlessAnswerAtOnce) {
  sluzba.nastav("GET", "/kapky", [](const ZaznamPozadavku&) {
    OdpovedSluzby o;
    o.telo = "ab";
    o.typ = "application/octet-stream";
    o.bezKonce = true;
    return o;
  });
  sluzba.nastavPoruchu("GET", "/kapky", Porucha{.pomaluPoBajtech = 1, .pomaluPauza = 100ms});
  std::stop_source stop;
  // Started after the stop source it refers to and joined before that source is destroyed.
  std::jthread zastav([&] {
    std::this_thread::sleep_for(300ms);
    stop.request_stop();
  });
  auto p = pozadavek(Metoda::get, url("/kapky"));
  // With 600 s in total and a byte every 100 ms against an idle limit of 5 s, neither limit is
  // near when the stop comes at 300 ms. The data keeps arriving, so the stop must be noticed
  // during an active transfer and not just while waiting.
  p.celkovyLimit_s = 600;
  EXPECT_EQ(chybaZ(p, stop.get_token()).druh(), ChybaPrenosu::zruseno);
}
