/*
 * Uploads a recording in fixed-size pieces so that an interrupted transfer can go on where it
 * ended. dorovnej digests the file once, then works in rounds: it asks which pieces the service
 * holds, sends the missing or differing ones from a few threads, and closes with a "hotovo"
 * request carrying the size and a combined checksum. A round that fails in a passing way is
 * followed by a pause and a new question, until the pauses run out. dokonci wraps this for screen
 * videos and extracts the link; ulozOdkaz stores it and removes the marker. Cancellation travels
 * as a network error that opakovat refuses to retry.
 */
#include "video-upload/KusyVidea.h"
#include "platform/sys/Vlakna.h"
#include "base/Cas.h"

#include "base/Nastaveni.h"
#include "base/OrgNahravky.h"
#include "base/Sluzba.h"
#include "platform/crypto/Sha256.h"
#include "platform/net/Http.h"
#include "platform/sys/AtomickyZapis.h"
#include "platform/sys/Log.h"
#include "video-upload/Sdileni.h"

#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>

namespace tyrka {

namespace {

// Nobody notifies this condition variable and its predicate is constantly false, so the wait ends
// by time or by the stop token. Returns false when stopped; a negative time counts as zero.
bool cekejVychozi(double sekund, std::stop_token stop) {
  std::mutex m;
  std::condition_variable_any cv;
  std::unique_lock l(m);
  const auto doba = std::chrono::duration<double>(std::max(0.0, sekund));
  cv.wait_for(l, stop, std::chrono::duration_cast<std::chrono::nanoseconds>(doba), [] { return false; });
  return !stop.stop_requested();
}

// A cancel has the type of a network error, yet opakovat singles it out, so no retry loop swallows
// it.
net::ChybaSite zruseno() { return net::ChybaSite(net::ChybaPrenosu::zruseno, "nahrávání zrušeno"); }

// The platform's URL error codes our log texts have always carried ("síť -1005").
int kodSite(net::ChybaPrenosu druh) {
  using net::ChybaPrenosu;
  switch (druh) {
    case ChybaPrenosu::zruseno: return -999;
    case ChybaPrenosu::nepovolenaAdresa: return -1000;
    case ChybaPrenosu::casovyLimit: return -1001;
    case ChybaPrenosu::nenalezenServer: return -1003;
    case ChybaPrenosu::spojeniOdmitnuto: return -1004;
    case ChybaPrenosu::spojeniPreruseno: return -1005;
    case ChybaPrenosu::tls: return -1200;
    case ChybaPrenosu::prilisVelke: return -1103;  // an answer over its size limit
    case ChybaPrenosu::zadna:
    case ChybaPrenosu::jina: return -1;
  }
  return -1;
}

std::string druhSlovo(const std::string& zaklad) { return zaklad == "/api/n" ? "schůzka" : "video"; }


// Empty parts are dropped, so a leading or doubled slash does no harm: "/api/video" gives "api"
// and "video".
std::vector<std::string> castiCesty(std::string_view cesta) {
  std::vector<std::string> casti;
  std::size_t i = 0;
  while (i <= cesta.size()) {
    // A search without a hit is clipped to the length; the last part is then taken and `i` moves
    // past the end, which ends the loop.
    const auto j = std::min(cesta.find('/', i), cesta.size());
    if (j > i) casti.emplace_back(cesta.substr(i, j - i));
    i = j + 1;
  }
  return casti;
}

// The request of one exchange, built the same way for all of them, with the recording's organisation.
net::Pozadavek pozadavek(net::Metoda metoda, const std::string& zaklad, const std::string& id, std::string_view ocas,
                         const std::string& adresa, const std::string& token, const KusyVidea::Dotaz& dotaz,
                         const std::optional<std::string>& org) {
  // With base "/api/video", id "X", tail "kus" and the query i=3, the path segments are api,
  // video, X, kus, followed by "?i=3". Query names and values are encoded one by one, so a title
  // may contain "&" or "=".
  auto segmenty = castiCesty(zaklad);
  segmenty.push_back(id);
  segmenty.emplace_back(ocas);
  std::string url = net::spojUrl(adresa, segmenty);
  for (std::size_t k = 0; k < dotaz.size(); ++k) {
    url += k == 0 ? '?' : '&';
    url += net::zakodujSegment(dotaz[k].first) + "=" + net::zakodujSegment(dotaz[k].second);
  }
  net::Pozadavek p = pozadavekTyrky(std::move(url), KusyVidea::kCasovyLimit_s);
  p.metoda = metoda;
  p.nastavHlavicku("Authorization", "Bearer " + token);
  OrgNahravky::pridej(p, org);
  return p;
}

// The answer's JSON object (an empty one when the body is not an object); throws for any status but 200.
nlohmann::json zkontroluj(const net::Odpoved& odpoved) {
  // Parsing without exceptions yields a discarded value for bad text, which the next line turns
  // into an empty object; callers can search the result without checking its type.
  auto json = nlohmann::json::parse(odpoved.telo, nullptr, false);
  if (!json.is_object()) json = nlohmann::json::object();
  if (odpoved.stav == 200) return json;
  std::string text;
  // The service's own explanation is kept when it is a text; otherwise the error carries the
  // status with an empty message.
  if (const auto c = json.find("chyba"); c != json.end() && c->is_string()) text = c->get<std::string>();
  throw Sdileni::Chyba::server(odpoved.stav, std::move(text));
}

[[noreturn]] void chybaSouboru(const char* co, const std::filesystem::path& soubor, int kod) {
  throw std::filesystem::filesystem_error(co, soubor, std::error_code(kod, std::generic_category()));
}

// Owns one read-only descriptor. Copying is forbidden because two copies would close the same
// descriptor twice.
class Soubor final {
 public:
  explicit Soubor(const std::filesystem::path& cesta) : cesta_(cesta), fd_(::open(cesta.c_str(), O_RDONLY | O_CLOEXEC)) {
    // Throwing from the constructor means the destructor does not run, so it has no invalid
    // descriptor to close.
    if (fd_ < 0) chybaSouboru("nelze otevřít soubor", cesta_, errno);
  }
  ~Soubor() { ::close(fd_); }  // a failure to close changes nothing we read
  Soubor(const Soubor&) = delete;
  Soubor& operator=(const Soubor&) = delete;

  // Reads up to `kolik` bytes at `posun`, fewer only at the end of the file.
  std::size_t cti(char* kam, std::size_t kolik, std::uint64_t posun) {
    std::size_t precteno = 0;
    while (precteno < kolik) {
      // pread may deliver less than asked, so the loop goes on until the buffer is full or the
      // file ends. The offset is passed explicitly and the descriptor's own position is not used.
      const ssize_t n = ::pread(fd_, kam + precteno, kolik - precteno, static_cast<off_t>(posun + precteno));
      if (n < 0) {
        if (errno == EINTR) continue;
        chybaSouboru("nelze číst soubor", cesta_, errno);
      }
      if (n == 0) break;
      precteno += static_cast<std::size_t>(n);
    }
    return precteno;
  }
  // Just a hint to the kernel's read-ahead; its result is ignored because reading works without
  // it.
  void postupne() { ::posix_fadvise(fd_, 0, 0, POSIX_FADV_SEQUENTIAL); }

 private:
  std::filesystem::path cesta_;
  int fd_;
};

// The type behind an exception_ptr can be seen only by rethrowing it. Among the piece threads,
// posliKus raises the `prevod` kind when a piece no longer matches its digest.
bool jeZmenaSouboru(const std::exception_ptr& e) {
  try {
    std::rethrow_exception(e);
  } catch (const Sdileni::Chyba& c) {
    return c.druh() == Sdileni::Chyba::Druh::prevod;
  } catch (...) {
  }
  return false;
}

// Joins the piece threads of a round on every way out.
struct Vlakna {
  std::vector<std::thread> vlakna;
  std::stop_source zastav;
  // Destroying a joinable std::thread terminates the process, so the threads are joined here even
  // when an exception leaves the round. The stop request comes first to cut short their waits and
  // retries.
  ~Vlakna() {
    zastav.request_stop();
    for (auto& v : vlakna)
      if (v.joinable()) v.join();
  }
};

}  // namespace

// ---- Failure simulation and waits ------------------------------------------------------------------------

std::optional<int> SimulaceChybKusu::selze(std::int64_t i) {
  // Piece threads call this at the same time, hence the lock. Each hit uses up one planned
  // failure: with `pocet` 2 the first two attempts at the piece fail and the third goes to the
  // service.
  std::lock_guard l(zamek_);
  const auto it = mapa_.find(i);
  if (it == mapa_.end() || it->second.pocet <= 0) return std::nullopt;
  --it->second.pocet;
  return it->second.kod;
}
std::map<std::int64_t, SimulaceKusu> SimulaceChybKusu::zbyva() const {
  std::lock_guard l(zamek_);
  return mapa_;
}
void KusyVidea::cekej(double sekund, std::stop_token stop, const Cekani& cekani) {
  // The stop is checked again because an injected wait may report success although a stop was
  // requested meanwhile.
  const bool dockal = cekani ? cekani(sekund, stop) : cekejVychozi(sekund, stop);
  if (!dockal || stop.stop_requested()) throw zruseno();
}

// For "/api/n" the organisation is looked up on the folder holding the file, for videos on the
// movie itself.
std::optional<std::string> KusyVidea::orgSouboru(const std::filesystem::path& soubor, const std::string& zaklad) {
  if (zaklad == "/api/n") return OrgNahravky::org(soubor.parent_path());
  if (auto org = OrgNahravky::org(soubor)) return org;
  // A separate part of a screen video belongs where its movie does.
  const std::string jmeno = soubor.filename().string();
  // The name is cut at ".cast" and the extension put back: "X.cast2.mov" is looked up as "X.mov".
  const auto cast = jmeno.find(".cast");
  if (cast == std::string::npos) return std::nullopt;
  return OrgNahravky::org(soubor.parent_path() / (jmeno.substr(0, cast) + soubor.extension().string()));
}

// ---- Pieces ---------------------------------------------------------------------------------------------

std::uint64_t KusyVidea::pocetKusu(std::uint64_t velikost) { return (velikost + kVelikostKusu - 1) / kVelikostKusu; }

// Gives the expected length of piece `i`: in a file of two and a half pieces, 0 and 1 are full, 2
// is half and 3 is 0. The negative check must precede the cast, which would turn -1 into a huge
// offset.
std::uint64_t KusyVidea::velikostKusu(std::uint64_t velikost, std::int64_t i) {
  if (i < 0) return 0;
  const auto od = static_cast<std::uint64_t>(i) * kVelikostKusu;
  return od >= velikost ? 0 : std::min(kVelikostKusu, velikost - od);
}

// Piece k of the file ends up at index k of the result; dorovnej relies on that when it compares
// and sends.
std::vector<std::string> KusyVidea::hashe(const std::filesystem::path& soubor, std::stop_token stop) {
  Soubor f(soubor);
  f.postupne();
  std::vector<std::string> vysledek;
  std::string buf(kVelikostKusu, '\0');
  for (std::uint64_t posun = 0;; posun += kVelikostKusu) {
    if (stop.stop_requested()) throw zruseno();
    const auto n = f.cti(buf.data(), buf.size(), posun);
    // Reached when the size is an exact multiple of the piece size: the last full piece does not
    // show that the file has ended, the empty read after it does.
    if (n == 0) break;
    vysledek.push_back(crypto::sha256Hex(std::string_view(buf.data(), n)));
    if (n < buf.size()) break;
  }
  return vysledek;
}

// Digests the pieces' hex digests joined by newlines, with none at the end: for "a" and "b" the
// input is "a\nb". It is therefore not the digest of the file's bytes, and the file need not be
// read again.
std::string KusyVidea::kontrolniSoucet(const std::vector<std::string>& hashe) {
  crypto::Sha256 d;
  for (std::size_t k = 0; k < hashe.size(); ++k) {
    if (k > 0) d.pridej("\n");
    d.pridej(hashe[k]);
  }
  return d.hex();
}

// Opens the file anew on each call, so the piece threads share no descriptor. `i` must not be
// negative; a piece beyond the end gives nothing.
std::optional<std::string> KusyVidea::precti(const std::filesystem::path& soubor, std::int64_t i) {
  Soubor f(soubor);
  std::string buf(kVelikostKusu, '\0');
  const auto n = f.cti(buf.data(), buf.size(), static_cast<std::uint64_t>(i) * kVelikostKusu);
  if (n == 0) return std::nullopt;
  buf.resize(n);
  return buf;
}

// ---- Exchanges ------------------------------------------------------------------------------------------

std::map<std::int64_t, std::string> KusyVidea::naServeru(const std::string& id, const std::string& adresa,
                                                         const std::string& token, const std::string& zaklad,
                                                         std::stop_token stop, const std::optional<std::string>& org) {
  const auto json =
      zkontroluj(net::proved(pozadavek(net::Metoda::get, zaklad, id, "kusy", adresa, token, {}, org), stop));
  // An answer without a usable "hashe" object leaves this empty, which makes the caller send all
  // pieces.
  std::map<std::int64_t, std::string> drzene;
  const auto h = json.find("hashe");
  if (h == json.end() || !h->is_object()) return drzene;
  for (const auto& [klic, hodnota] : h->items())
    if (!hodnota.is_string()) return {};  // not a map of texts: the service counts as holding nothing
  for (const auto& [klic, hodnota] : h->items()) {
    std::int64_t i = 0;
    const char* z = klic.data();
    const char* k = klic.data() + klic.size();
    // from_chars does not accept a leading plus sign, so it is skipped by hand: "+3" is read as 3.
    if (z != k && *z == '+') ++z;
    const auto [konec, chyba] = std::from_chars(z, k, i);
    // The number must use up the whole key; "3x" stops early and the entry is ignored, so that
    // piece is sent if nothing else names it.
    if (klic.empty() || chyba != std::errc() || konec != k) continue;
    drzene[i] = hodnota.get<std::string>();
  }
  return drzene;
}

void KusyVidea::posliJednou(const std::string& data, std::int64_t i, const std::string& id, const std::string& adresa,
                            const std::string& token, const std::string& zaklad, std::stop_token stop,
                            SimulaceChyb* simulace, const std::optional<std::string>& org) {
  // A planned failure is thrown before any request is built: code 0 plays a broken connection,
  // another code plays that HTTP status.
  if (const auto kod = simulace ? simulace->selze(i) : std::nullopt) {
    if (*kod != 0) throw Sdileni::Chyba::server(*kod, "simulace");
    throw net::ChybaSite(net::ChybaPrenosu::spojeniPreruseno, "spojení přerušeno (simulace)");
  }
  auto p = pozadavek(net::Metoda::put, zaklad, id, "kus", adresa, token, {{"i", std::to_string(i)}}, org);
  p.nastavHlavicku("Content-Type", "application/octet-stream");
  p.telo = data;
  // The answer's content is of no interest; the call is there to throw for a status other than
  // 200.
  zkontroluj(net::proved(p, stop));
}

// Decides between another try and giving up. Network errors other than a cancel pass, as do the
// listed statuses; 401 or 413, a changed file and file system errors are final. A 409 is final
// here too, so dorovnej handles the one from its closing request before asking.
bool KusyVidea::opakovat(const std::exception& chyba) {
  if (const auto* sit = dynamic_cast<const net::ChybaSite*>(&chyba)) return sit->druh() != net::ChybaPrenosu::zruseno;
  if (const auto* c = dynamic_cast<const Sdileni::Chyba*>(&chyba)) {
    if (c->druh() != Sdileni::Chyba::Druh::server) return false;
    const int k = c->stav();
    return k == 0 || k == 400 || k == 408 || k == 429 || k == 499 || k >= 500;
  }
  return false;
}

// A null pointer or an exception not derived from std::exception counts as not worth repeating.
bool KusyVidea::opakovat(const std::exception_ptr& chyba) {
  try {
    if (chyba) std::rethrow_exception(chyba);
  } catch (const std::exception& e) {
    return opakovat(e);
  } catch (...) {
  }
  return false;
}

// Gives the short text for logs: "HTTP 503" plus the service's message if there is one, or "síť
// -1005" for a broken connection.
std::string KusyVidea::popis(const std::exception& chyba) {
  if (const auto* c = dynamic_cast<const Sdileni::Chyba*>(&chyba); c && c->druh() == Sdileni::Chyba::Druh::server) {
    std::string text = "HTTP " + std::to_string(c->stav());
    if (!c->zprava().empty()) text += " " + c->zprava();
    return text;
  }
  if (const auto* sit = dynamic_cast<const net::ChybaSite*>(&chyba)) return "síť " + std::to_string(kodSite(sit->druh()));
  return chyba.what();
}

std::string KusyVidea::popis(const std::exception_ptr& chyba) {
  try {
    if (chyba) std::rethrow_exception(chyba);
  } catch (const std::exception& e) {
    return popis(e);
  } catch (...) {
  }
  return "neznámá chyba";
}

// ---- The resumable upload ---------------------------------------------------------------------------------

std::string KusyVidea::dorovnej(const std::filesystem::path& soubor, const std::string& id, const std::string& zaklad,
                                const Dotaz& dotaz, const std::string& adresa, const std::string& token,
                                const Prubeh& prubeh, std::stop_token stop, const Potiz& potiz, const Zavislosti& z) {
  // Without a token of its own the upload follows its thread's (a job's, stopped at quit): its piece threads
  // and its waits between rounds see only the token handed to them.
  if (!stop.stop_possible()) stop = sys::aktualniZastaveni();
  const std::string druh = druhSlovo(zaklad);
  const std::string predpona = druh + " " + id + ": ";
  const auto hlas = [&](double x) {
    if (prubeh) prubeh(x);
  };
  const auto hlasPotiz = [&](const std::exception& e) {
    if (potiz) potiz(e);
  };

  const std::uintmax_t velikost = std::filesystem::file_size(soubor);  // throws the file system's error
  if (velikost == 0) throw Sdileni::Chyba::prevod("prázdné " + druh);
  // Refused before the file is read, with the error a service would give for 413; opakovat treats
  // it as final.
  if (velikost > kNejvetsiSoubor) throw Sdileni::Chyba::server(413, "");
  // These digests stay fixed for all rounds. Pieces are compared with them both against the
  // service's list and again right before sending.
  const std::vector<std::string> otisky = hashe(soubor, stop);
  // One organisation for the whole upload: the recording's, else its side file as the upload starts.
  const std::optional<std::string> org = z.org ? z.org : orgSouboru(soubor, zaklad);
  const std::string kontrola = kontrolniSoucet(otisky);
  const std::vector<double>& pauzy = z.pauzyKol;
  const std::vector<double>& cekaniKusu = z.odstupy;
  // There is one round more than there are pauses: with two pauses, rounds 0 and 1 may be followed
  // by a wait and round 2 is the last.
  const std::size_t limitKol = pauzy.size();

  Dotaz dotazHotovo{{"velikost", std::to_string(velikost)}, {"kontrola", kontrola}};
  dotazHotovo.insert(dotazHotovo.end(), dotaz.begin(), dotaz.end());

  // One piece: read, check it is still the piece that was digested, send with retries.
  const auto posliKus = [&](std::int64_t i, std::stop_token zastav) {
    // The piece is read again instead of being kept since the digesting, so memory holds just the
    // pieces in flight. If the file changed meanwhile, the mixture of old and new content is
    // caught here.
    const auto data = precti(soubor, i);
    if (!data || data->size() != velikostKusu(velikost, i) || crypto::sha256Hex(*data) != otisky[static_cast<std::size_t>(i)])
      throw Sdileni::Chyba::prevod("soubor se změnil");
    // Two entries in `odstupy` allow three attempts: after the first failure the log announces
    // attempt 2 and the first delay, and the third failure is thrown on.
    for (std::size_t pokus = 0;; ++pokus) {
      try {
        posliJednou(*data, i, id, adresa, token, zaklad, zastav, z.simulace.get(), org);
        return;
      } catch (const std::exception& e) {
        if (!opakovat(e) || pokus >= cekaniKusu.size() || zastav.stop_requested()) throw;
        hlasPotiz(e);
        zapisDoLogu(predpona + "kus " + std::to_string(i) + " se neposlal (" + popis(e) + "), pokus " +
                    std::to_string(pokus + 2) + " za " + celeSekundy(cekaniKusu[pokus]) + " s");
      }
      // The same data is sent again after the wait; a stop during it leaves through the cancel
      // error.
      cekej(cekaniKusu[pokus], zastav, z.cekani);
    }
  };

  // Why the latest round failed. Each path that reaches the end of a round has set it, so the
  // give-up branch can rethrow it without a null check.
  std::exception_ptr posledni;
  for (std::size_t kolo = 0;;) {
    if (stop.stop_requested()) throw zruseno();
    std::map<std::int64_t, std::string> drzene;
    try {
      // Asked anew in each round, so pieces that got through in an earlier round are not sent
      // twice.
      drzene = naServeru(id, adresa, token, zaklad, stop, org);
    } catch (const std::exception& e) {
      // Not knowing what the service holds only costs sending everything; it does tell of trouble.
      if (opakovat(e)) hlasPotiz(e);
    } catch (...) {
    }
    std::vector<std::int64_t> chybi;
    for (std::size_t i = 0; i < otisky.size(); ++i) {
      const auto it = drzene.find(static_cast<std::int64_t>(i));
      // A piece held with a different digest counts as missing, which replaces content left over
      // from another state of the file.
      if (it == drzene.end() || it->second != otisky[i]) chybi.push_back(static_cast<std::int64_t>(i));
    }
    // Progress is measured within the round, over its missing pieces: with 4 missing, the first
    // success reports 0.25. A new round starts again from 0, or from 1 when nothing is missing.
    hlas(chybi.empty() ? 1.0 : 0.0);

    // The window of three: outcomes are handled here, one at a time, in the order the pieces finish.
    std::vector<std::pair<std::int64_t, std::exception_ptr>> selhani;
    {
      struct Vysledek {
        std::int64_t i;
        std::exception_ptr chyba;
      };
      std::mutex mutex;
      std::condition_variable cv;
      std::deque<Vysledek> hotove;
      // Declared after the mutex, the condition variable and the queue, so it is destroyed before
      // them: the threads are joined while everything they refer to still exists. Moving it up
      // would break that.
      Vlakna vlakna;
      // Passes the caller's stop on to the piece threads, which watch their own source. If the
      // stop has already been requested, the callback runs during construction.
      std::stop_callback preposli(stop, [&] { vlakna.zastav.request_stop(); });
      std::size_t dalsi = 0;
      int bezi = 0;
      bool spoustet = true;
      // The index and the token are captured by value because the thread outlives this call; the
      // rest is captured by reference to the round's locals.
      const auto spust = [&](std::int64_t i) {
        ++bezi;
        vlakna.vlakna.emplace_back([&, i, zastav = vlakna.zastav.get_token()] {
          std::exception_ptr chyba;
          try {
            posliKus(i, zastav);
          } catch (...) {
            // An exception leaving a thread function would terminate the process, so it travels
            // through the queue as a pointer.
            chyba = std::current_exception();
          }
          {
            std::lock_guard l(mutex);
            hotove.push_back({i, chyba});
          }
          cv.notify_one();
        });
      };
      while (dalsi < chybi.size() && bezi < kKusuNaraz) spust(chybi[dalsi++]);
      std::size_t poslano = 0;
      // `bezi` counts threads whose outcome has not been taken from the queue and is touched by
      // this thread alone. Running down to 0 means that pieces already started are collected even
      // after no new ones may start.
      while (bezi > 0) {
        Vysledek v;
        {
          std::unique_lock l(mutex);
          cv.wait(l, [&] { return !hotove.empty(); });
          v = hotove.front();
          hotove.pop_front();
        }
        --bezi;
        if (!v.chyba) {
          // Failures are not counted, so the progress of a round with a failed piece stays below
          // 1.
          ++poslano;
          hlas(static_cast<double>(poslano) / static_cast<double>(chybi.size()));
        } else {
          selhani.emplace_back(v.i, v.chyba);
          // The file is no longer the one that was digested: nothing more of it goes out.
          if (jeZmenaSouboru(v.chyba)) spoustet = false;
        }
        // Each outcome frees one place in the window. After an ordinary failure the remaining
        // pieces still go out, which leaves less for the next round.
        if (spoustet && dalsi < chybi.size()) spust(chybi[dalsi++]);
      }
    }

    if (!selhani.empty()) {
      zapisDoLogu(predpona + std::to_string(selhani.size()) + " z " + std::to_string(chybi.size()) +
                  " kusů se neposlalo (např. kus " + std::to_string(selhani.front().first) + ": " +
                  popis(selhani.front().second) + ")");
      // One final failure among them, a cancel included, ends the whole upload; a new round
      // follows only if all of them may be repeated.
      for (const auto& [i, chyba] : selhani)
        if (!opakovat(chyba)) std::rethrow_exception(chyba);
      posledni = selhani.front().second;
      try {
        std::rethrow_exception(posledni);
      } catch (const std::exception& e) {
        hlasPotiz(e);
      } catch (...) {
      }
    } else {
      std::optional<net::Odpoved> odpoved;
      try {
        // Sent when no piece of the round failed, also when the service already held them all. It
        // carries the whole file's size and checksum, so the service can compare its pieces with
        // ours.
        odpoved = net::proved(pozadavek(net::Metoda::post, zaklad, id, "hotovo", adresa, token, dotazHotovo, org), stop);
      } catch (const std::exception& e) {
        if (!opakovat(e)) throw;
        posledni = std::current_exception();
        hlasPotiz(e);
      }
      if (odpoved) {
        // The pieces do not add up to our checksum. The next round asks for the digests again and
        // sends what differs; this must come before the general check, which would take 409 as
        // final.
        if (odpoved->stav == 409) {
          posledni = std::make_exception_ptr(Sdileni::Chyba::server(409, "nesedí kontrolní součet"));
        } else if (odpoved->stav == 200) {
          if (kolo > 0) zapisDoLogu(predpona + "doposláno v kole " + std::to_string(kolo + 1));
          return std::move(odpoved->telo);
        } else {
          try {
            // The status is not 200 here, so this call throws, and the catch either ends the
            // upload or records the reason for another round.
            zkontroluj(*odpoved);
          } catch (const std::exception& e) {
            if (!opakovat(e)) throw;
            posledni = std::current_exception();
            hlasPotiz(e);
          }
        }
      }
    }

    if (kolo >= limitKol) {
      zapisDoLogu(predpona + "vzdávám po " + std::to_string(limitKol + 1) + " kolech (" + popis(posledni) + ")");
      std::rethrow_exception(posledni);
    }
    // Taken before the counter moves: after the first round this is pauzy[0], while the log speaks
    // of round 2.
    const double pauza = pauzy[kolo];
    ++kolo;
    zapisDoLogu(predpona + "kolo " + std::to_string(kolo + 1) + " dorovnání za " + celeSekundy(pauza) + " s (" +
                popis(posledni) + ")");
    cekej(pauza, stop, z.cekani);
  }
}

// ---- Finishing a screen video ------------------------------------------------------------------------------

std::string KusyVidea::idVidea(const std::filesystem::path& video) { return video.stem().string(); }

// Appends to the full name, "X.mov" to "X.mov.odeslat", so that the catch-up gets the movie's path
// back by removing one extension.
std::filesystem::path KusyVidea::souborZnacky(const std::filesystem::path& video) {
  auto cesta = video;
  cesta += ".odeslat";
  return cesta;
}

std::string KusyVidea::dokonci(const std::filesystem::path& video, const std::string& nazev,
                               std::optional<std::int64_t> delka, const std::string& adresa, const std::string& token,
                               const Prubeh& prubeh, std::stop_token stop, const Potiz& potiz, const ShrnutiPripraveno& shrnutiPripraveno,
                               const Zavislosti& z) {
  // The id is the file name without its extension, "X.mov" becoming "X"; the same name therefore
  // leads a later attempt to the pieces already sent.
  const std::string id = idVidea(video);
  Dotaz dotaz{{"nazev", nazev}};
  if (delka) dotaz.emplace_back("delka", std::to_string(*delka));
  if (shrnutiPresClaude() && shrnutiPripraveno && shrnutiPripraveno()) dotaz.emplace_back("prepis", "mac");

  // Comes back only with the body of a 200 answer; any other end is an exception that passes
  // through to the caller.
  const std::string telo = dorovnej(video, id, "/api/video", dotaz, adresa, token, prubeh, stop, potiz, z);

  const auto json = nlohmann::json::parse(telo, nullptr, false);
  // From here on an answer without a usable link is an error even though the upload itself
  // succeeded. The caller then has nothing to store, and an existing marker stays.
  if (!json.is_object()) throw Sdileni::Chyba::odpoved();
  const auto o = json.find("odkaz");
  if (o == json.end() || !o->is_string()) throw Sdileni::Chyba::odpoved();
  std::string odkaz = o->get<std::string>();
  // A blank link would be stored as "no link" and the video would stay unshared without anyone knowing.
  if (odkaz.find_first_not_of(" \t\n\r\v\f") == std::string::npos) throw Sdileni::Chyba::odpoved();
  // The link goes on the clipboard and into the library: nothing but a web address of ours may get there
  // ("file:", script or data addresses from a reply are no link).
  if (!Sdileni::odkazPrijatelny(odkaz)) throw Sdileni::Chyba::odpoved();

  // The organisation named in the service's answer wins over the stored one; it is written only
  // when it differs or none is stored.
  if (const auto org = OrgNahravky::zOdpovedi(telo)) {
    const auto ulozena = OrgNahravky::org(video);
    if (!ulozena || *ulozena != *org) {
      OrgNahravky::zapamatuj(video, *org);
      zapisDoLogu("video " + id + ": organizace podle serveru " + *org);
    }
  }
  return odkaz;
}

bool KusyVidea::ulozOdkaz(const std::filesystem::path& video, const std::string& odkaz, std::string* duvod) {
  if (!Sdileni::odkazPrijatelny(odkaz)) {
    if (duvod) *duvod = "odkaz nemá platný tvar";
    return false;
  }
  try {
    // The link is written before the marker is removed. If the program ends between the two, the
    // catch-up finds both and drops the marker; in the reverse order the video would be lost to
    // it.
    sys::zapisAtomicky(Sdileni::souborOdkazu(video), odkaz);
  } catch (const std::exception& e) {
    // Without a stored link the marker keeps the video in the catch-up.
    if (duvod) *duvod = e.what();
    return false;
  }
  std::error_code ec;
  // A failed removal is ignored for the same reason: a marker beside a stored link is cleaned up
  // by the next catch-up.
  std::filesystem::remove(souborZnacky(video), ec);
  return true;
}

// Without a token nothing is sent. The job captures copies of all it needs, since it may run after
// this call has returned; it does not look at the answer's status.
void KusyVidea::prejmenuj(const std::filesystem::path& video, const std::string& nazev, const SluzbaTyrky& sluzba,
                          sys::Vlakna& ulohy) {
  const auto token = sluzba.tokenTed();
  if (!token) return;
  ulohy.spust("přejmenování videa", [video, id = idVidea(video), adresa = sluzba.adresa, token = *token,
                                     nazev](std::stop_token) {
    try {
      net::proved(pozadavek(net::Metoda::post, "/api/video", id, "nazev", adresa, token, {{"nazev", nazev}},
                            orgSouboru(video, "/api/video")));
    } catch (...) {
      // Best effort: the title is sent again with the next rename.
    }
  });
}

}  // namespace tyrka
