/*
 * Runs blocking HTTP requests on libcurl. proved() checks headers and address, prepares the body
 * and target, then calls provedHop() once per address until an answer is not a redirect to follow.
 * provedHop() drives one easy handle on a borrowed multi handle; its callbacks read from Zdroj,
 * write to Cil and share one Pohyb that times silence. Redirects are followed here, not by
 * libcurl, so each new address passes the same check as the first. A single deadline covers all
 * hops. Downloads collect in a temporary file that takes the target name only after a 2xx answer.
 */
#include "platform/net/Http.h"
#include "platform/sys/Log.h"
#include "platform/sys/Vlakna.h"

#include <curl/curl.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <mutex>

namespace tyrka::net {

namespace {

constexpr int kNejvicePresmerovani = 10;
// A download that ends with a status outside 2xx has its body in the temporary file; at most this
// much of its start (1,048,576 bytes) is returned in Odpoved::telo.
constexpr std::size_t kNejviceChyboveTelo = 1 << 20;

// ---------------------------------------------------------------------------------------------
// Small text helpers

char malePismeno(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Folds ASCII letters only and ignores the locale, which is what header names need.
bool stejneBezVelikosti(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (malePismeno(a[i]) != malePismeno(b[i])) return false;
  return true;
}

// The result is a view into the caller's text and lives no longer than that text. Line ends are
// trimmed only at the back.
std::string_view orizni(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n'))
    s.remove_suffix(1);
  return s;
}

// The characters HTTP allows in a header name. strchr also finds the terminating zero of its list,
// so '\0' has to be excluded separately.
bool jeTokenZnak(char c) {
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
  return std::strchr("!#$%&'*+-.^_`|~", c) != nullptr && c != '\0';
}

// This is the GNU strerror_r, which returns the text and may leave buf untouched, so the returned
// pointer is used and not the buffer.
std::string chybaSystemu(int cislo) {
  char buf[256];
  return std::string(strerror_r(cislo, buf, sizeof buf));
}

// libcurl's messages say how long the attempt took ("Failed to connect to … port 9 after 0 ms: …"). The same
// failure must read the same each time, since callers report a failure once by its text; the time goes.
std::string bezTrvani(std::string text) {
  static constexpr std::string_view kPo = " after ";
  for (size_t i = text.find(kPo); i != std::string::npos; i = text.find(kPo, i + 1)) {
    size_t j = i + kPo.size();
    const size_t cislice = j;
    while (j < text.size() && text[j] >= '0' && text[j] <= '9') ++j;
    // Without digits this is ordinary wording and stays; so does a number followed by something
    // other than a millisecond unit, such as " after 5 bytes".
    if (j == cislice) continue;
    for (const std::string_view jednotka : {" milliseconds", " ms"}) {
      if (text.compare(j, jednotka.size(), jednotka) == 0) {
        // Removes from the blank before "after" to the end of the unit: "port 9 after 0 ms:
        // refused" becomes "port 9: refused".
        text.erase(i, j + jednotka.size() - i);
        break;
      }
    }
  }
  return text;
}

// ---------------------------------------------------------------------------------------------
// libcurl handles

void inicializujKnihovnu() {
  static std::once_flag jednou;
  // If the lambda throws, call_once leaves the flag unset, so the next request tries the
  // initialisation again.
  std::call_once(jednou, [] {
    const CURLcode kod = curl_global_init(CURL_GLOBAL_DEFAULT);
    if (kod != CURLE_OK)
      throw ChybaSite(ChybaPrenosu::jina, std::string("libcurl nejde spustit: ") + curl_easy_strerror(kod), kod);
  });
}

struct SmazUrl {
  void operator()(CURLU* u) const { curl_url_cleanup(u); }
};
using UrlHandle = std::unique_ptr<CURLU, SmazUrl>;

struct SmazEasy {
  void operator()(CURL* e) const { curl_easy_cleanup(e); }
};
using EasyHandle = std::unique_ptr<CURL, SmazEasy>;

struct SmazSlist {
  void operator()(curl_slist* s) const { curl_slist_free_all(s); }
};
using SlistHandle = std::unique_ptr<curl_slist, SmazSlist>;

// Idle multi handles keep their open connections, so the next request to the same server reuses
// one instead of a new TCP and TLS handshake. Each handle serves one request at a time.
class ZasobnikMulti final {
 public:
  // Takes the handle returned last, or makes a new one outside the lock when none is idle. The
  // caller owns it until vrat().
  CURLM* vezmi() {
    {
      std::lock_guard zamek(mutex_);
      if (!volne_.empty()) {
        CURLM* m = volne_.back();
        volne_.pop_back();
        return m;
      }
    }
    CURLM* m = curl_multi_init();
    if (!m) throw ChybaSite(ChybaPrenosu::jina, "libcurl: curl_multi_init selhal");
    return m;
  }
  // The handle must have no easy handle attached any more, since the next borrower gets it as it
  // is. With four already idle, a fifth is closed together with its connections.
  void vrat(CURLM* m) {
    std::lock_guard zamek(mutex_);
    if (volne_.size() < kNejviceVolnych) {
      volne_.push_back(m);
      return;
    }
    curl_multi_cleanup(m);
  }

 private:
  static constexpr std::size_t kNejviceVolnych = 4;
  std::mutex mutex_;
  std::vector<CURLM*> volne_;
};

ZasobnikMulti& zasobnik() {
  // Never destroyed: requests may still run on detached threads while the process exits.
  static auto* z = new ZasobnikMulti;
  return *z;
}

// Borrows a handle for one scope, so it goes back to the pool also when provedHop() leaves by an
// exception.
class PujcenyMulti final {
 public:
  PujcenyMulti() : m_(zasobnik().vezmi()) {}
  ~PujcenyMulti() { zasobnik().vrat(m_); }
  PujcenyMulti(const PujcenyMulti&) = delete;
  PujcenyMulti& operator=(const PujcenyMulti&) = delete;
  CURLM* get() const { return m_; }

 private:
  CURLM* m_;
};

// ---------------------------------------------------------------------------------------------
// Addresses

struct Cast {
  char* text = nullptr;
  ~Cast() { curl_free(text); }
};

// A part that is absent and a part that cannot be read both come back as an empty string;
// overUrl() turns an empty host into an error.
std::string castUrl(CURLU* u, CURLUPart cast, unsigned int priznaky = 0) {
  Cast c;
  if (curl_url_get(u, cast, &c.text, priznaky) != CURLUE_OK || !c.text) return {};
  return c.text;
}

// The parsed handle travels with the checked parts and is what provedHop() gives to libcurl, so
// the address that was checked is the one used, with no second parse of the text.
struct RozlozenaUrl {
  UrlHandle handle;
  std::string schema;  // lower case
  std::string host;    // lower case, IPv6 without brackets
  std::string port;    // effective port
};

std::string maleVse(std::string s) {
  for (char& c : s) c = malePismeno(c);
  return s;
}

std::string bezZavorek(std::string host) {
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']') return host.substr(1, host.size() - 2);
  return host;
}

// Parses, then refuses anything but https, or http to this computer. No lookup, no connection.
RozlozenaUrl overUrl(UrlHandle u) {
  RozlozenaUrl r;
  r.schema = maleVse(castUrl(u.get(), CURLUPART_SCHEME));
  r.host = maleVse(bezZavorek(castUrl(u.get(), CURLUPART_HOST)));
  // Fills in the scheme's default port, so an https address without a port and one with port 443
  // compare as the same server when proved() decides about credentials.
  r.port = castUrl(u.get(), CURLUPART_PORT, CURLU_DEFAULT_PORT);
  r.handle = std::move(u);
  if (r.host.empty())
    throw ChybaSite(ChybaPrenosu::nepovolenaAdresa, "adresa nemá server");
  if (r.schema == "https") return r;
  if (r.schema == "http" && jeLoopback(r.host)) return r;
  throw ChybaSite(ChybaPrenosu::nepovolenaAdresa,
                  "adresa není povolená (jen https, http jen na tento počítač): " + r.schema + "://" + r.host);
}

RozlozenaUrl rozlozAOver(std::string_view url) {
  UrlHandle u(curl_url());
  if (!u) throw ChybaSite(ChybaPrenosu::jina, "libcurl: curl_url selhal");
  // A string_view need not end with a zero, which the libcurl call requires.
  const std::string text(url);
  // With flags 0 libcurl does not guess a missing scheme: text such as "server/x" is refused.
  const CURLUcode kod = curl_url_set(u.get(), CURLUPART_URL, text.c_str(), 0);
  if (kod != CURLUE_OK)
    throw ChybaSite(ChybaPrenosu::nepovolenaAdresa, std::string("neplatná adresa: ") + curl_url_strerror(kod));
  return overUrl(std::move(u));
}

RozlozenaUrl presmerujAOver(const RozlozenaUrl& odkud, const std::string& kam) {
  // Works on a copy because setting a relative address resolves it against the one already in the
  // handle: from path "/b/c", a redirect to "d" gives "/b/d" and one to "/d" gives "/d". The
  // address we come from stays unchanged.
  UrlHandle u(curl_url_dup(odkud.handle.get()));
  if (!u) throw ChybaSite(ChybaPrenosu::jina, "libcurl: curl_url_dup selhal");
  const CURLUcode kod = curl_url_set(u.get(), CURLUPART_URL, kam.c_str(), 0);
  if (kod != CURLUE_OK)
    throw ChybaSite(ChybaPrenosu::nepovolenaAdresa,
                    std::string("neplatná adresa přesměrování: ") + curl_url_strerror(kod));
  // A fragment of the redirect is not sent anyway; drop it so the final address is clean.
  curl_url_set(u.get(), CURLUPART_FRAGMENT, nullptr, 0);
  RozlozenaUrl r = overUrl(std::move(u));
  // A server out there must not steer a request at a service on this computer.
  if (jeLoopback(r.host) && !jeLoopback(odkud.host))
    throw ChybaSite(ChybaPrenosu::nepovolenaAdresa,
                    "přesměrování na tento počítač je povolené jen z tohoto počítače: " + r.host);
  return r;
}

// ---------------------------------------------------------------------------------------------
// One transfer (one hop of a request)

// When a byte last moved either way; every data callback touches it. libcurl's own low-speed check
// averages over several seconds, so after a burst it notices silence only seconds late.
struct Pohyb {
  // Starts at construction, so name lookup and connecting count as silence too, and a transfer
  // that never moves a byte still runs into the limit. The callbacks run inside curl_multi_perform
  // on the requesting thread, so no lock is needed.
  std::chrono::steady_clock::time_point posledni = std::chrono::steady_clock::now();
  void ted() { posledni = std::chrono::steady_clock::now(); }
};

// The request body, either in memory or as a range of an open file; it owns neither. pozice counts
// from the start of the body, not of the file, and stays between 0 and delka. A callback can only
// return a code to libcurl, so it leaves the readable reason in chyba.
struct Zdroj {
  Pohyb* pohyb = nullptr;
  const std::string* pamet = nullptr;
  int fd = -1;
  std::uint64_t posun = 0;
  std::uint64_t delka = 0;
  std::uint64_t pozice = 0;
  std::string chyba;
};

// Where the answer's body goes: into the file when fd is set, otherwise into *pamet. prijato never
// exceeds nejvice, which pisTelo() relies on.
struct Cil {
  Pohyb* pohyb = nullptr;
  std::string* pamet = nullptr;  // when not writing to a file
  int fd = -1;
  std::string chyba;
  std::uint64_t nejvice = 0;  // bytes of the body allowed (after decompression: libcurl hands us plain bytes)
  std::uint64_t prijato = 0;
  bool prilisVelke = false;
  const std::stop_token* zastaveni = nullptr;  // checked on every piece: a stop ends even a flood of data at once
};

struct Prubeh {
  std::stop_token zastaveni;
};

struct PrijemHlavicek {
  Pohyb* pohyb = nullptr;
  Hlavicky* hlavicky = nullptr;
  std::size_t prijato = 0;  // header bytes of this transfer, every answer (1xx too) counted
  bool prilisVelke = false;
};

size_t ctiTelo(char* buf, size_t velikost, size_t pocet, void* data) {
  auto* z = static_cast<Zdroj*>(data);
  const std::uint64_t zbyva = z->delka - z->pozice;
  // Hands out at most what is left. With 10000 bytes and a 4096-byte buffer, full reads give 4096,
  // 4096 and 1808, then 0, which tells libcurl the body is complete.
  std::size_t k = static_cast<std::size_t>(std::min<std::uint64_t>(velikost * pocet, zbyva));
  if (k == 0) return 0;
  if (z->pamet) {
    std::memcpy(buf, z->pamet->data() + z->pozice, k);
  } else {
    ssize_t r;
    do {
      // pread takes its offset from posun + pozice and leaves the descriptor's own position alone,
      // so rewinding only has to change pozice. A range starting at 1000 with 4096 bytes sent
      // reads at 5096.
      r = ::pread(z->fd, buf, k, static_cast<off_t>(z->posun + z->pozice));
    } while (r < 0 && errno == EINTR);
    if (r < 0) {
      z->chyba = "čtení odesílaného souboru selhalo: " + chybaSystemu(errno);
      return CURL_READFUNC_ABORT;
    }
    // The length was announced when the transfer was set up, so an early end of file aborts;
    // returning 0 would present the cut body as complete.
    if (r == 0) {
      z->chyba = "odesílaný soubor se během odesílání zkrátil";
      return CURL_READFUNC_ABORT;
    }
    k = static_cast<std::size_t>(r);
  }
  z->pozice += k;
  if (z->pohyb) z->pohyb->ted();
  return k;
}

// libcurl calls this when it must send the body again, for example after a reused connection
// turned out to be closed. A position equal to delka is valid and means nothing is left.
int hledejVTele(void* data, curl_off_t posun, int odkud) {
  auto* z = static_cast<Zdroj*>(data);
  if (odkud != SEEK_SET || posun < 0 || static_cast<std::uint64_t>(posun) > z->delka) return CURL_SEEKFUNC_FAIL;
  z->pozice = static_cast<std::uint64_t>(posun);
  return CURL_SEEKFUNC_OK;
}

// Returning fewer bytes than were offered makes libcurl end the transfer with a write error. The
// stop token, prilisVelke or chyba then tells provedHop() the real reason.
size_t pisTelo(char* data, size_t velikost, size_t pocet, void* ud) {
  auto* c = static_cast<Cil*>(ud);
  const std::size_t k = velikost * pocet;
  if (c->pohyb) c->pohyb->ted();
  if (c->zastaveni && c->zastaveni->stop_requested()) return 0;
  // Compared by subtraction, so no sum can overflow. With a limit of 1000 and 900 received, 100
  // more bytes are accepted and 101 are refused whole.
  if (k > c->nejvice - c->prijato) {
    c->prilisVelke = true;
    return 0;  // libcurl ends the transfer: nothing beyond the limit is kept or unpacked
  }
  c->prijato += k;
  if (c->fd < 0) {
    c->pamet->append(data, k);
    return k;
  }
  std::size_t hotovo = 0;
  // write() may take only part of the data, so the rest is offered again until all of it is
  // stored.
  while (hotovo < k) {
    const ssize_t r = ::write(c->fd, data + hotovo, k - hotovo);
    if (r < 0) {
      if (errno == EINTR) continue;
      c->chyba = "zápis staženého souboru selhal: " + chybaSystemu(errno);
      return 0;
    }
    hotovo += static_cast<std::size_t>(r);
  }
  return k;
}

// libcurl delivers one complete header line per call. Lines that carry no header still return k,
// because any other value would end the transfer.
size_t ctiHlavicku(char* data, size_t velikost, size_t pocet, void* ud) {
  auto* prijem = static_cast<PrijemHlavicek*>(ud);
  if (prijem->pohyb) prijem->pohyb->ted();
  Hlavicky* h = prijem->hlavicky;
  const std::size_t k = velikost * pocet;
  prijem->prijato += k;
  if (prijem->prilisVelke || prijem->prijato > kNejviceHlavicek_B) {
    prijem->prilisVelke = true;
    return 0;
  }
  std::string_view radek(data, k);
  while (!radek.empty() && (radek.back() == '\r' || radek.back() == '\n')) radek.remove_suffix(1);
  if (radek.starts_with("HTTP/")) {
    h->clear();  // a new answer begins (after 1xx); keep only the last one's headers
    return k;
  }
  if (radek.empty()) return k;
  // An old-style folded line continues the previous value: "X-A: one" followed by "  two" is
  // stored as "one two".
  if ((radek.front() == ' ' || radek.front() == '\t') && !h->empty()) {
    h->back().hodnota += ' ';
    h->back().hodnota += orizni(radek);
    return k;
  }
  const auto dvojtecka = radek.find(':');
  if (dvojtecka == std::string_view::npos) return k;
  // Splits at the first colon only, so a value that holds colons itself, such as a Location with a
  // port, stays whole.
  h->push_back({std::string(orizni(radek.substr(0, dvojtecka))), std::string(orizni(radek.substr(dvojtecka + 1)))});
  return k;
}

// A nonzero result makes libcurl stop with CURLE_ABORTED_BY_CALLBACK.
int prubeh(void* ud, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  return static_cast<Prubeh*>(ud)->zastaveni.stop_requested() ? 1 : 0;
}

// Groups libcurl's codes into the kinds callers tell apart. Connection, silence and total time
// limits share one code here; provedHop() separates the total limit before it gets this far.
ChybaPrenosu druhChyby(CURLcode kod) {
  switch (kod) {
    case CURLE_OK:
      return ChybaPrenosu::zadna;
    case CURLE_OPERATION_TIMEDOUT:
      return ChybaPrenosu::casovyLimit;
    case CURLE_COULDNT_CONNECT:
      return ChybaPrenosu::spojeniOdmitnuto;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
      return ChybaPrenosu::nenalezenServer;
    case CURLE_GOT_NOTHING:
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
    case CURLE_PARTIAL_FILE:
    case CURLE_HTTP2:
    case CURLE_HTTP2_STREAM:
    case CURLE_HTTP3:
      return ChybaPrenosu::spojeniPreruseno;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ENGINE_NOTFOUND:
    case CURLE_SSL_ENGINE_SETFAILED:
    case CURLE_SSL_ENGINE_INITFAILED:
    case CURLE_SSL_SHUTDOWN_FAILED:
    case CURLE_SSL_CRL_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
    case CURLE_SSL_CLIENTCERT:
    case CURLE_USE_SSL_FAILED:
      return ChybaPrenosu::tls;
    case CURLE_ABORTED_BY_CALLBACK:
      return ChybaPrenosu::zruseno;
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_URL_MALFORMAT:
      return ChybaPrenosu::nepovolenaAdresa;
    default:
      return ChybaPrenosu::jina;
  }
}

// An option libcurl does not accept fails the request, so a transfer never starts with one of its
// settings silently missing.
void over(CURLcode kod, const char* co) {
  if (kod != CURLE_OK)
    throw ChybaSite(ChybaPrenosu::jina, std::string("libcurl: ") + co + ": " + curl_easy_strerror(kod), kod);
}

template <typename T>
void nastav(CURL* e, CURLoption volba, T hodnota, const char* co) {
  // curl_easy_setopt is variadic and cannot convert its argument, so T must be exactly the type
  // the option expects: long for numbers (hence 1L), curl_off_t for the _LARGE options.
  over(curl_easy_setopt(e, volba, hodnota), co);
}

// A line break inside a value would end the header and begin another one, and a zero would cut the
// value where it is passed on as a C string. The error text gives the header's name but not its
// value.
void overHlavicku(const Hlavicka& h) {
  bool dobra = !h.nazev.empty() && std::all_of(h.nazev.begin(), h.nazev.end(), jeTokenZnak);
  for (char c : h.hodnota)
    if (c == '\r' || c == '\n' || c == '\0') dobra = false;
  if (!dobra) throw ChybaSite(ChybaPrenosu::jina, "neplatná hlavička požadavku: " + h.nazev);
}

// Decides both which methods proved() lets carry a body and when provedHop() installs the read
// callbacks.
bool nesePoTele(Metoda m) {
  return m == Metoda::post || m == Metoda::put || m == Metoda::patch || m == Metoda::delete_;
}

// A temporary file next to the download target; removed unless moved into place.
class DocasnyCil final {
 public:
  explicit DocasnyCil(const std::filesystem::path& cil) : cil_(cil) {
    const auto slozka = cil.has_parent_path() ? cil.parent_path() : std::filesystem::path(".");
    // The file lies in the target's own folder, so the later rename stays within one file system.
    // For "video.mp4" the pattern is ".video.mp4.stahovani-XXXXXX", and mkostemp writes the chosen
    // letters into sablona itself.
    std::string sablona = (slozka / ("." + cil.filename().string() + ".stahovani-XXXXXX")).string();
    fd_ = ::mkostemp(sablona.data(), O_CLOEXEC);
    if (fd_ < 0)
      throw ChybaSite(ChybaPrenosu::jina, "nejde založit soubor pro stažení v " + slozka.string() + ": " +
                                              chybaSystemu(errno));
    cesta_ = sablona;
  }
  ~DocasnyCil() {
    if (fd_ >= 0) ::close(fd_);
    // cesta_ is empty once the file has been moved, so a finished download is not deleted here.
    if (!cesta_.empty()) ::unlink(cesta_.c_str());
  }
  DocasnyCil(const DocasnyCil&) = delete;
  DocasnyCil& operator=(const DocasnyCil&) = delete;

  int fd() const { return fd_; }

  void vyprazdni() {
    // Truncating does not move the write position; without the lseek the next hop would start at
    // the old offset and leave zeros before its data.
    if (::ftruncate(fd_, 0) != 0 || ::lseek(fd_, 0, SEEK_SET) != 0)
      throw ChybaSite(ChybaPrenosu::jina, "nejde vyprázdnit soubor pro stažení: " + chybaSystemu(errno));
  }

  void presunNaMisto() {
    // The data is forced to disk before the rename, so a crash cannot leave the target name
    // pointing at content that was never stored.
    if (::fsync(fd_) != 0)
      throw ChybaSite(ChybaPrenosu::jina, "nejde uložit stažený soubor: " + chybaSystemu(errno));
    ::close(fd_);
    // Cleared at once so the destructor does not close the number again, which another thread may
    // have been given meanwhile. If the rename then fails, cesta_ is still set and the temporary
    // file is removed.
    fd_ = -1;
    if (::rename(cesta_.c_str(), cil_.c_str()) != 0)
      throw ChybaSite(ChybaPrenosu::jina, "nejde přesunout stažený soubor na " + cil_.string() + ": " +
                                              chybaSystemu(errno));
    cesta_.clear();
  }

  // Reads from offset 0 whatever the write position is. A read error gives an empty string, since
  // this text only accompanies an answer that is already known.
  std::string zacatek(std::size_t nejvice) const {
    std::string s(nejvice, '\0');
    ssize_t r;
    do {
      r = ::pread(fd_, s.data(), s.size(), 0);
    } while (r < 0 && errno == EINTR);
    s.resize(r > 0 ? static_cast<std::size_t>(r) : 0);
    return s;
  }

 private:
  std::filesystem::path cil_;
  std::string cesta_;
  int fd_ = -1;
};

class OtevrenySoubor final {
 public:
  OtevrenySoubor() = default;
  ~OtevrenySoubor() {
    if (fd >= 0) ::close(fd);
  }
  OtevrenySoubor(const OtevrenySoubor&) = delete;
  OtevrenySoubor& operator=(const OtevrenySoubor&) = delete;
  int fd = -1;
};

// The parts of a request that a redirect may change. They are copied from Pozadavek, which stays
// as the caller made it.
struct Hop {
  Metoda metoda;
  bool sTelem;
  Hlavicky hlavicky;
};

struct VysledekHopu {
  int stav = 0;
  Hlavicky hlavicky;
  std::string efektivniUrl;
};

// Runs one transfer on a pooled multi handle; throws ChybaSite when there is no answer.
VysledekHopu provedHop(const RozlozenaUrl& adresa, const Hop& hop, Zdroj& zdroj, Cil& cil,
                       const Pozadavek& pozadavek, std::optional<std::chrono::steady_clock::time_point> konec,
                       const std::stop_token& zastaveni) {
  // Prefix for the error and log texts below: method and host, without path or query.
  const std::string popis = std::string(nazevMetody(hop.metoda)) + " " + adresa.host;

  EasyHandle easy(curl_easy_init());
  if (!easy) throw ChybaSite(ChybaPrenosu::jina, popis + ": curl_easy_init selhal");
  CURL* e = easy.get();
  char chybovyText[CURL_ERROR_SIZE] = {};
  VysledekHopu vysledek;
  Prubeh stavPrubehu{zastaveni};
  Pohyb pohyb;
  PrijemHlavicek prijemHlavicek{&pohyb, &vysledek.hlavicky};
  // zdroj outlives this call but pohyb does not, so the pointers are set anew for each hop and
  // mean nothing after it.
  zdroj.pohyb = &pohyb;
  cil.pohyb = &pohyb;
  cil.zastaveni = &zastaveni;

  nastav(e, CURLOPT_ERRORBUFFER, chybovyText, "ERRORBUFFER");
  nastav(e, CURLOPT_CURLU, adresa.handle.get(), "CURLU");
  // Keeps libcurl from using signals for its timeouts, which does not work in a process with many
  // threads.
  nastav(e, CURLOPT_NOSIGNAL, 1L, "NOSIGNAL");
  // A cancelled request must not wait for a name lookup that is still running.
  nastav(e, CURLOPT_QUICK_EXIT, 1L, "QUICK_EXIT");
  nastav(e, CURLOPT_PROTOCOLS_STR, "http,https", "PROTOCOLS_STR");
  nastav(e, CURLOPT_REDIR_PROTOCOLS_STR, "https", "REDIR_PROTOCOLS_STR");
  // proved() follows redirects itself, because it has to check each address and decide about
  // credentials and method.
  nastav(e, CURLOPT_FOLLOWLOCATION, 0L, "FOLLOWLOCATION");
  nastav(e, CURLOPT_SSL_VERIFYPEER, 1L, "SSL_VERIFYPEER");
  // The value 2 demands that the certificate also matches the host name.
  nastav(e, CURLOPT_SSL_VERIFYHOST, 2L, "SSL_VERIFYHOST");
  nastav(e, CURLOPT_ACCEPT_ENCODING, "", "ACCEPT_ENCODING");
  // A proxy from the environment must never carry a request meant for this computer.
  if (adresa.schema == "http") nastav(e, CURLOPT_PROXY, "", "PROXY");

  // Zero, negative and non-finite limits mean 60 seconds; mezePozadavku() applies the same rule,
  // so both work from the same inactivity time.
  const double limit = (std::isfinite(pozadavek.casovyLimit_s) && pozadavek.casovyLimit_s > 0)
                           ? pozadavek.casovyLimit_s
                           : 60.0;
  nastav(e, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(std::ceil(limit * 1000.0)), "CONNECTTIMEOUT_MS");
  // A coarse second guard in whole seconds. For a limit of 2.5 s libcurl gets 3, while the loop
  // below ends the transfer after 2500 ms without a byte.
  nastav(e, CURLOPT_LOW_SPEED_LIMIT, 1L, "LOW_SPEED_LIMIT");
  nastav(e, CURLOPT_LOW_SPEED_TIME, std::max(1L, static_cast<long>(std::ceil(limit))), "LOW_SPEED_TIME");
  if (konec) {
    const auto zbyva =
        std::chrono::duration_cast<std::chrono::milliseconds>(*konec - std::chrono::steady_clock::now()).count();
    // Must not reach libcurl: a TIMEOUT_MS of 0 would mean no limit at all. Less than a whole
    // millisecond left also counts as expired.
    if (zbyva <= 0) throw ChybaSite(ChybaPrenosu::casovyLimit, popis + ": vypršel celkový časový limit");
    nastav(e, CURLOPT_TIMEOUT_MS, static_cast<long>(zbyva), "TIMEOUT_MS");
  }

  // A stated length past the limit ends the transfer before any byte of the body.
  // (Not for HEAD: its stated length is that of a body it never carries.)
  if (hop.metoda != Metoda::head && cil.nejvice <= static_cast<std::uint64_t>(std::numeric_limits<curl_off_t>::max()))
    nastav(e, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(cil.nejvice), "MAXFILESIZE_LARGE");

  // A 307 or 308 sends the same body again, so each hop starts at its beginning.
  zdroj.pozice = 0;
  const auto delkaTela = static_cast<curl_off_t>(hop.sTelem ? zdroj.delka : 0);
  switch (hop.metoda) {
    case Metoda::get:
      nastav(e, CURLOPT_HTTPGET, 1L, "HTTPGET");
      break;
    case Metoda::head:
      nastav(e, CURLOPT_NOBODY, 1L, "NOBODY");
      break;
    case Metoda::put:
      nastav(e, CURLOPT_UPLOAD, 1L, "UPLOAD");
      nastav(e, CURLOPT_INFILESIZE_LARGE, delkaTela, "INFILESIZE_LARGE");
      break;
    case Metoda::post:
      nastav(e, CURLOPT_POST, 1L, "POST");
      // No POSTFIELDS are set, so libcurl takes the body from the read callback; the explicit size
      // lets it announce the length beforehand.
      nastav(e, CURLOPT_POSTFIELDSIZE_LARGE, delkaTela, "POSTFIELDSIZE_LARGE");
      break;
    case Metoda::patch:
      // Sent like a POST (the body from the read callback), under its own name.
      nastav(e, CURLOPT_POST, 1L, "POST");
      nastav(e, CURLOPT_POSTFIELDSIZE_LARGE, delkaTela, "POSTFIELDSIZE_LARGE");
      nastav(e, CURLOPT_CUSTOMREQUEST, "PATCH", "CUSTOMREQUEST");
      break;
    case Metoda::delete_:
      // Without a body the POST mode is left out, and DELETE goes out with no body at all.
      if (hop.sTelem) {
        nastav(e, CURLOPT_POST, 1L, "POST");
        nastav(e, CURLOPT_POSTFIELDSIZE_LARGE, delkaTela, "POSTFIELDSIZE_LARGE");
      }
      nastav(e, CURLOPT_CUSTOMREQUEST, "DELETE", "CUSTOMREQUEST");
      break;
  }
  Zdroj prazdny;
  Zdroj* cteny = hop.sTelem ? &zdroj : &prazdny;
  // Installed even when there is no body to send: libcurl's default callback would read standard
  // input. prazdny has length 0, so ctiTelo() reports the end at once.
  if (nesePoTele(hop.metoda)) {
    nastav(e, CURLOPT_READFUNCTION, &ctiTelo, "READFUNCTION");
    nastav(e, CURLOPT_READDATA, static_cast<void*>(cteny), "READDATA");
    nastav(e, CURLOPT_SEEKFUNCTION, &hledejVTele, "SEEKFUNCTION");
    nastav(e, CURLOPT_SEEKDATA, static_cast<void*>(cteny), "SEEKDATA");
  }

  SlistHandle seznam;
  auto pridej = [&](const std::string& radek) {
    // The call returns the head of the same list, now longer. The old pointer is therefore
    // released before the new one is stored; resetting directly would free the nodes still in use.
    // On failure the old list stays owned and is freed.
    curl_slist* novy = curl_slist_append(seznam.get(), radek.c_str());
    if (!novy) throw ChybaSite(ChybaPrenosu::jina, popis + ": curl_slist_append selhal");
    (void)seznam.release();
    seznam.reset(novy);
  };
  for (const auto& h : hop.hlavicky) {
    // "Name;" is libcurl's way to send a header with an empty value.
    pridej(h.hodnota.empty() ? h.nazev + ";" : h.nazev + ": " + h.hodnota);
  }
  // No "Expect: 100-continue" round trip, and no form content type that the caller did not ask for.
  if (!najdiHlavicku(hop.hlavicky, "Expect")) pridej("Expect:");
  // A name with a bare colon tells libcurl to leave out the header it would add itself.
  if (nesePoTele(hop.metoda) && !najdiHlavicku(hop.hlavicky, "Content-Type")) pridej("Content-Type:");
  // libcurl keeps only the pointer, so seznam has to live until the transfer has ended.
  nastav(e, CURLOPT_HTTPHEADER, seznam.get(), "HTTPHEADER");

  nastav(e, CURLOPT_WRITEFUNCTION, &pisTelo, "WRITEFUNCTION");
  nastav(e, CURLOPT_WRITEDATA, static_cast<void*>(&cil), "WRITEDATA");
  nastav(e, CURLOPT_HEADERFUNCTION, &ctiHlavicku, "HEADERFUNCTION");
  nastav(e, CURLOPT_HEADERDATA, static_cast<void*>(&prijemHlavicek), "HEADERDATA");
  nastav(e, CURLOPT_XFERINFOFUNCTION, &prubeh, "XFERINFOFUNCTION");
  nastav(e, CURLOPT_XFERINFODATA, static_cast<void*>(&stavPrubehu), "XFERINFODATA");
  // The progress callback is off by default; without this line prubeh() would never be called.
  nastav(e, CURLOPT_NOPROGRESS, 0L, "NOPROGRESS");

  PujcenyMulti multi;
  CURLM* m = multi.get();
  if (curl_multi_add_handle(m, e) != CURLM_OK)
    throw ChybaSite(ChybaPrenosu::jina, popis + ": curl_multi_add_handle selhal");
  const auto necinnost = std::chrono::milliseconds(static_cast<long long>(std::ceil(limit * 1000.0)));
  bool zrusen = false;
  bool necinny = false;
  CURLcode kod = CURLE_OK;
  bool hotovo = false;
  {
    // Wakes the poll below at once when a stop is requested; destroyed (and so finished) before
    // the multi handle goes back to the pool.
    std::stop_callback probud(zastaveni, [m] { curl_multi_wakeup(m); });
    int bezi = 1;
    // Each pass does the work that is ready, then looks for the end, a stop and too long a silence
    // before it sleeps. The end is tested first, so a transfer that has just finished is not
    // reported as cancelled or idle.
    for (;;) {
      const CURLMcode mk = curl_multi_perform(m, &bezi);
      if (mk != CURLM_OK) {
        // The easy handle must come off before the exception, since the multi handle returns to
        // the pool and the easy handle is destroyed.
        curl_multi_remove_handle(m, e);
        throw ChybaSite(ChybaPrenosu::jina, popis + ": " + curl_multi_strerror(mk));
      }
      if (bezi == 0) break;
      if (zastaveni.stop_requested()) {
        zrusen = true;
        break;
      }
      const auto doLimitu = std::chrono::duration_cast<std::chrono::milliseconds>(
          pohyb.posledni + necinnost - std::chrono::steady_clock::now());
      if (doLimitu.count() <= 0) {
        necinny = true;
        break;
      }
      // Sleeps until there is traffic, a wakeup or the limit, but at most a second. The limit was
      // cut to whole milliseconds, so one is added to wake just after it: with 2000 ms allowed and
      // 1500 passed, it waits 501 at most for an otherwise quiet connection.
      curl_multi_poll(m, nullptr, 0, static_cast<int>(std::min<long long>(1000, doLimitu.count() + 1)), nullptr);
      if (zastaveni.stop_requested()) {
        zrusen = true;
        break;
      }
    }
    int zbyva = 0;
    // The transfer's result arrives only as a message. When the loop gave up by itself there is
    // normally none, and hotovo stays false.
    while (CURLMsg* zprava = curl_multi_info_read(m, &zbyva)) {
      if (zprava->msg == CURLMSG_DONE && zprava->easy_handle == e) {
        kod = zprava->data.result;
        hotovo = true;
      }
    }
  }
  curl_multi_remove_handle(m, e);

  // A stop noticed inside a callback shows up as a write error or an abort, so any failure while a
  // stop is requested counts as cancelled. A transfer that ended well is still returned.
  if (zrusen || (kod != CURLE_OK && zastaveni.stop_requested()))
    throw ChybaSite(ChybaPrenosu::zruseno, popis + ": zrušeno", CURLE_ABORTED_BY_CALLBACK);
  if (!hotovo && necinny)
    throw ChybaSite(ChybaPrenosu::casovyLimit,
                    popis + ": žádná data déle než " + std::to_string(necinnost.count()) + " ms",
                    CURLE_OPERATION_TIMEDOUT);
  if (!hotovo) throw ChybaSite(ChybaPrenosu::jina, popis + ": přenos skončil bez výsledku");
  if (kod == CURLE_FILESIZE_EXCEEDED) cil.prilisVelke = true;  // a stated length already past the limit
  // Tested before the general errors, because a limit hit in a callback looks like a plain write
  // error to libcurl.
  if (cil.prilisVelke || prijemHlavicek.prilisVelke) {
    const std::string text = cil.prilisVelke ? popis + ": odpověď je delší než limit " + std::to_string(cil.nejvice) +
                                                   " bajtů (po rozbalení), přenos ukončen"
                                             : popis + ": hlavičky odpovědi jsou delší než limit " +
                                                   std::to_string(kNejviceHlavicek_B) + " bajtů, přenos ukončen";
    zapisDoLogu("síť: " + text);
    throw ChybaSite(ChybaPrenosu::prilisVelke, text, kod);
  }
  // The connection limit gives the same code, so the clock decides which one it was. The 50 ms
  // allow for a timer that fires slightly early: with the deadline at 10.000 s, a timeout seen at
  // 9.960 s counts as the total limit.
  if (kod == CURLE_OPERATION_TIMEDOUT && konec && std::chrono::steady_clock::now() + std::chrono::milliseconds(50) >= *konec) {
    const std::string text = popis + ": vypršel celkový časový limit požadavku";
    zapisDoLogu("síť: " + text);
    throw ChybaSite(ChybaPrenosu::casovyLimit, text, kod);
  }
  if (kod != CURLE_OK) {
    // The most specific text wins: our own file error, then libcurl's detail for this transfer,
    // then its general wording for the code.
    std::string text = !cteny->chyba.empty() ? cteny->chyba
                       : !cil.chyba.empty()  ? cil.chyba
                       : chybovyText[0]      ? bezTrvani(chybovyText)
                                             : std::string(curl_easy_strerror(kod));
    // A local file error must not pass through druhChyby(): an aborted read arrives as
    // CURLE_ABORTED_BY_CALLBACK and would be reported as a cancelled request.
    const ChybaPrenosu druh =
        (!cteny->chyba.empty() || !cil.chyba.empty()) ? ChybaPrenosu::jina : druhChyby(kod);
    throw ChybaSite(druh, popis + ": " + text, kod);
  }

  long stav = 0;
  // Any status counts as an answer, 404 and 500 included; the caller judges it.
  curl_easy_getinfo(e, CURLINFO_RESPONSE_CODE, &stav);
  vysledek.stav = static_cast<int>(stav);
  char* efektivni = nullptr;
  // The text belongs to the easy handle, which is destroyed on return, so it is copied.
  if (curl_easy_getinfo(e, CURLINFO_EFFECTIVE_URL, &efektivni) == CURLE_OK && efektivni)
    vysledek.efektivniUrl = efektivni;
  return vysledek;
}

// Other 3xx statuses, such as 304, go back to the caller as ordinary answers.
bool jePresmerovani(int stav) { return stav == 301 || stav == 302 || stav == 303 || stav == 307 || stav == 308; }

void odeberHlavicky(Hlavicky& h, std::string_view nazev) {
  std::erase_if(h, [&](const Hlavicka& x) { return stejneBezVelikosti(x.nazev, nazev); });
}

}  // namespace

// ---------------------------------------------------------------------------------------------

const char* nazevMetody(Metoda metoda) {
  switch (metoda) {
    case Metoda::get: return "GET";
    case Metoda::post: return "POST";
    case Metoda::put: return "PUT";
    case Metoda::patch: return "PATCH";
    case Metoda::head: return "HEAD";
    case Metoda::delete_: return "DELETE";
  }
  return "GET";
}

const char* nazevChyby(ChybaPrenosu druh) {
  switch (druh) {
    case ChybaPrenosu::zadna: return "zadna";
    case ChybaPrenosu::casovyLimit: return "casovyLimit";
    case ChybaPrenosu::spojeniOdmitnuto: return "spojeniOdmitnuto";
    case ChybaPrenosu::nenalezenServer: return "nenalezenServer";
    case ChybaPrenosu::spojeniPreruseno: return "spojeniPreruseno";
    case ChybaPrenosu::tls: return "tls";
    case ChybaPrenosu::zruseno: return "zruseno";
    case ChybaPrenosu::nepovolenaAdresa: return "nepovolenaAdresa";
    case ChybaPrenosu::prilisVelke: return "prilisVelke";
    case ChybaPrenosu::jina: return "jina";
  }
  return "jina";
}

// Returns a copy of the first match only; when a header repeats, the rest must be read from the
// list. An empty value is different from nullopt, which means the header is absent.
std::optional<std::string> najdiHlavicku(const Hlavicky& hlavicky, std::string_view nazev) {
  for (const auto& h : hlavicky)
    if (stejneBezVelikosti(h.nazev, nazev)) return h.hodnota;
  return std::nullopt;
}

// Removes every entry with that name, in any letter case, and appends the new one at the end.
void Pozadavek::nastavHlavicku(std::string nazev, std::string hodnota) {
  odeberHlavicky(hlavicky, nazev);
  hlavicky.push_back({std::move(nazev), std::move(hodnota)});
}

bool jeLoopback(std::string_view host) {
  std::string h = maleVse(bezZavorek(std::string(host)));
  if (h == "localhost" || h == "::1") return true;
  in_addr a4{};
  // The whole block whose first byte is 127 counts as this computer. ntohl puts that byte on top,
  // so shifting by 24 leaves it alone. Nothing is looked up: other names are compared as text and
  // come out false.
  if (inet_pton(AF_INET, h.c_str(), &a4) == 1) return (ntohl(a4.s_addr) >> 24) == 127;
  in6_addr a6{};
  if (inet_pton(AF_INET6, h.c_str(), &a6) == 1) return IN6_IS_ADDR_LOOPBACK(&a6);
  return false;
}

// An address that proved() would refuse gives false instead of an exception.
bool jeAdresaTohotoPocitace(std::string_view url) {
  inicializujKnihovnu();
  try {
    const RozlozenaUrl r = rozlozAOver(url);
    // "https://127.0.0.1:1@jinde/" names the host "jinde"; any user info makes the address suspect anyway.
    if (!castUrl(r.handle.get(), CURLUPART_USER).empty() || !castUrl(r.handle.get(), CURLUPART_PASSWORD).empty())
      return false;
    return jeLoopback(r.host);
  } catch (const ChybaSite&) {
    return false;
  }
}

// A target file decides first: a request that both sends a file and stores the answer in one gets
// the limits of a download.
DruhPozadavku Pozadavek::druh() const {
  if (cilovySoubor) return DruhPozadavku::stazeni;
  if (std::holds_alternative<TeloZeSouboru>(telo)) return DruhPozadavku::odeslani;
  return DruhPozadavku::dotaz;
}

MezePozadavku mezePozadavku(const Pozadavek& pozadavek, std::uint64_t velikostTela) {
  const double necinnost = (std::isfinite(pozadavek.casovyLimit_s) && pozadavek.casovyLimit_s > 0)
                               ? pozadavek.casovyLimit_s
                               : 60.0;
  // The total stays above the inactivity limit, so silence is noticed first. For 4 s this gives
  // max(6, 9) = 9, for 60 s max(90, 65) = 90; the two rules meet at 10 s.
  const double dotaz_s = std::max(1.5 * necinnost, necinnost + 5);
  MezePozadavku m;
  switch (pozadavek.druh()) {
    case DruhPozadavku::dotaz:
    case DruhPozadavku::odeslani:
      // A body sent along (a piece of a video from memory, a file) gets its own time on top.
      m = {kNejviceDotaz_B, dotaz_s + static_cast<double>(velikostTela) / kNejpomalejsiOdeslani_Bps};
      break;
    case DruhPozadavku::stazeni:
      m = {kNejviceStazeni_B, kNejdeleStazeni_s};
      break;
  }
  if (pozadavek.nejviceBajtu) m.nejviceBajtu = *pozadavek.nejviceBajtu;
  // A non-finite override is ignored. A negative one becomes 0, which makes provedHop() report the
  // total limit before anything is sent.
  if (pozadavek.celkovyLimit_s && std::isfinite(*pozadavek.celkovyLimit_s))
    m.celkem_s = std::max(0.0, *pozadavek.celkovyLimit_s);
  return m;
}

void overAdresu(std::string_view url) {
  inicializujKnihovnu();
  (void)rozlozAOver(url);
}

void overPresmerovani(std::string_view odkud, std::string_view kam) {
  inicializujKnihovnu();
  (void)presmerujAOver(rozlozAOver(odkud), std::string(kam));
}

std::string zakodujSegment(std::string_view segment) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string vysledek;
  vysledek.reserve(segment.size());
  // Goes byte by byte, so a UTF-8 letter becomes several escapes: "č" gives "%C4%8D", and "a/b"
  // gives "a%2Fb". The unsigned type keeps c >> 4 within 0 to 15 for bytes above 127.
  for (unsigned char c : segment) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
        c == '_' || c == '~') {
      vysledek += static_cast<char>(c);
    } else {
      vysledek += '%';
      vysledek += kHex[c >> 4];
      vysledek += kHex[c & 0xF];
    }
  }
  return vysledek;
}

// Leaves exactly one slash at the joint and encodes nothing, so relativniCesta must already be in
// its final form. An empty one leaves the base with a trailing slash.
std::string pripojCestu(std::string_view zaklad, std::string_view relativniCesta) {
  while (!zaklad.empty() && zaklad.back() == '/') zaklad.remove_suffix(1);
  while (!relativniCesta.empty() && relativniCesta.front() == '/') relativniCesta.remove_prefix(1);
  std::string vysledek(zaklad);
  vysledek += '/';
  vysledek += relativniCesta;
  return vysledek;
}

// Each segment is encoded on its own, so a slash inside one cannot split it: "/api/" with "b c"
// and "d/e" gives "/api/b%20c/d%2Fe". With no segments the base comes back without its trailing
// slashes.
std::string spojUrl(std::string_view zaklad, const std::vector<std::string>& segmenty) {
  while (!zaklad.empty() && zaklad.back() == '/') zaklad.remove_suffix(1);
  std::string vysledek(zaklad);
  for (const auto& s : segmenty) {
    vysledek += '/';
    vysledek += zakodujSegment(s);
  }
  return vysledek;
}

// A ChybaSite means there is no usable answer, while invalid_argument means a body was given to a
// method that cannot carry one. The body in memory is not copied, so pozadavek must stay unchanged
// until the return.
Odpoved proved(const Pozadavek& pozadavek, std::stop_token zastaveni) {
  // Without a token of its own the request follows the job or queue it runs in, so an owner's shutdown
  // ends it too.
  if (!zastaveni.stop_possible()) zastaveni = sys::aktualniZastaveni();
  inicializujKnihovnu();
  const bool maTelo = !std::holds_alternative<std::monostate>(pozadavek.telo);
  if (maTelo && !nesePoTele(pozadavek.metoda))
    throw std::invalid_argument(std::string(nazevMetody(pozadavek.metoda)) + " nenese tělo");
  for (const auto& h : pozadavek.hlavicky) overHlavicku(h);

  // The address is checked before anything else touches the network.
  RozlozenaUrl adresa = rozlozAOver(pozadavek.url);
  const std::string puvodniPopis = std::string(nazevMetody(pozadavek.metoda)) + " " + adresa.host;
  if (zastaveni.stop_requested()) throw ChybaSite(ChybaPrenosu::zruseno, puvodniPopis + ": zrušeno");

  // Taken once, before the body is opened, so all redirects share the same total time.
  const auto zacatek = std::chrono::steady_clock::now();
  Zdroj zdroj;
  // Stays open until the return, since a redirect may need the body again.
  OtevrenySoubor soubor;
  if (const auto* pamet = std::get_if<std::string>(&pozadavek.telo)) {
    zdroj.pamet = pamet;
    zdroj.delka = pamet->size();
  } else if (const auto* zeSouboru = std::get_if<TeloZeSouboru>(&pozadavek.telo)) {
    soubor.fd = ::open(zeSouboru->cesta.c_str(), O_RDONLY | O_CLOEXEC);
    if (soubor.fd < 0)
      throw ChybaSite(ChybaPrenosu::jina,
                      puvodniPopis + ": nejde otevřít " + zeSouboru->cesta.string() + ": " + chybaSystemu(errno));
    struct stat st {};
    if (::fstat(soubor.fd, &st) != 0)
      throw ChybaSite(ChybaPrenosu::jina, puvodniPopis + ": " + chybaSystemu(errno));
    const auto velikost = static_cast<std::uint64_t>(st.st_size);
    // Written as a subtraction so that posun + delka cannot overflow; the first test keeps the
    // difference from wrapping. In a file of 1000 bytes, 200 bytes from 900 are refused because
    // only 100 remain.
    if (zeSouboru->posun > velikost || (zeSouboru->delka && *zeSouboru->delka > velikost - zeSouboru->posun))
      throw ChybaSite(ChybaPrenosu::jina, puvodniPopis + ": soubor " + zeSouboru->cesta.string() +
                                              " je kratší než požadovaný úsek");
    zdroj.fd = soubor.fd;
    zdroj.posun = zeSouboru->posun;
    zdroj.delka = zeSouboru->delka ? *zeSouboru->delka : velikost - zeSouboru->posun;
  }

  const MezePozadavku meze = mezePozadavku(pozadavek, zdroj.delka);
  // The cap of 1e9 seconds keeps the conversion and the clock arithmetic in range: in nanoseconds
  // it is 1e18, which still fits 64 bits.
  const std::optional<std::chrono::steady_clock::time_point> konec =
      zacatek + std::chrono::milliseconds(static_cast<long long>(std::min(meze.celkem_s, 1e9) * 1000.0));

  std::unique_ptr<DocasnyCil> docasny;
  // Created before the first request, so a folder that cannot be written to fails before anything
  // is sent.
  if (pozadavek.cilovySoubor) docasny = std::make_unique<DocasnyCil>(*pozadavek.cilovySoubor);

  Hop hop{pozadavek.metoda, maTelo, pozadavek.hlavicky};
  Odpoved odpoved;
  for (int pokus = 0;; ++pokus) {
    Cil cil;
    cil.nejvice = meze.nejviceBajtu;
    odpoved.telo.clear();
    if (docasny) {
      // Drops the body of the previous redirect, so the file holds only the last answer.
      docasny->vyprazdni();
      cil.fd = docasny->fd();
    } else {
      cil.pamet = &odpoved.telo;
    }
    VysledekHopu v = provedHop(adresa, hop, zdroj, cil, pozadavek, konec, zastaveni);
    const auto kam = najdiHlavicku(v.hlavicky, "Location");
    // A redirect status without a usable Location, or with following turned off, is returned as
    // the final answer.
    if (pozadavek.sledujPresmerovani && jePresmerovani(v.stav) && kam && !kam->empty()) {
      // pokus counts from 0, so at most ten requests run: a redirect in the tenth answer (pokus 9)
      // ends here.
      if (pokus + 1 >= kNejvicePresmerovani)
        throw ChybaSite(ChybaPrenosu::jina, puvodniPopis + ": příliš mnoho přesměrování", CURLE_TOO_MANY_REDIRECTS);
      // Resolved against the address just used, not the first one, as a relative Location
      // requires.
      RozlozenaUrl dalsi = presmerujAOver(adresa, *kam);
      // Credentials stay with the server they were meant for.
      if (dalsi.schema != adresa.schema || dalsi.host != adresa.host || dalsi.port != adresa.port) {
        // The removal lasts for the rest of the chain: a later redirect back to the first server
        // does not bring these headers back.
        odeberHlavicky(hop.hlavicky, "Authorization");
        odeberHlavicky(hop.hlavicky, "Cookie");
      }
      // 303 always, and 301/302 after a POST, continue as a GET without the body.
      const bool naGet = hop.metoda != Metoda::head &&
                         (v.stav == 303 || ((v.stav == 301 || v.stav == 302) && hop.metoda == Metoda::post));
      // The headers describing the body go with it, or the GET would announce content it does not
      // send. Other cases, 307 and 308 among them, keep method and body.
      if (naGet) {
        hop.metoda = Metoda::get;
        hop.sTelem = false;
        odeberHlavicky(hop.hlavicky, "Content-Type");
        odeberHlavicky(hop.hlavicky, "Content-Length");
      }
      adresa = std::move(dalsi);
      continue;
    }
    odpoved.stav = v.stav;
    odpoved.hlavicky = std::move(v.hlavicky);
    odpoved.konecnaUrl = std::move(v.efektivniUrl);
    break;
  }

  // Only a 2xx answer replaces the target. Otherwise an existing target stays as it was, the start
  // of the body goes to telo, and the temporary file is deleted on return.
  if (docasny) {
    if (odpoved.stav >= 200 && odpoved.stav < 300)
      docasny->presunNaMisto();
    else
      odpoved.telo = docasny->zacatek(kNejviceChyboveTelo);
  }
  return odpoved;
}

}  // namespace tyrka::net
