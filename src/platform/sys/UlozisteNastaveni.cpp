/*
 * Keeps a JSON settings file mirrored in memory and gives typed access to its keys. Typed getters
 * go through precti, which lets zajistiAktualni compare the file's identity with the remembered
 * one and reload on a mismatch. Setters turn their value into JSON and end in zapis, which edits a
 * fresh copy from disk under the file lock, refreshes the mirror, then has oznam post the change
 * to observers on the main thread. mutex_ guards the mirror and its identity; where both locks are
 * needed, the file lock comes first.
 */
#include "platform/sys/UlozisteNastaveni.h"

#include "platform/sys/AtomickyZapis.h"
#include "platform/sys/Cesty.h"
#include "platform/sys/HlavniVlakno.h"
#include "platform/sys/Log.h"
#include "platform/sys/SdilenyJson.h"

#include <QByteArray>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cmath>
#include <limits>

namespace tyrka::sys {

namespace {

constexpr const char* kOblast = "nastavení";
constexpr const char* kData = "$data";
constexpr const char* kDatum = "$datum";

// Exactly one key is required: {"$data": "AA=="} matches, while {"$data": "AA==", "x": 1} stays an
// ordinary dictionary.
bool jeZakodovany(const nlohmann::json& j, const char* znacka) {
  return j.is_object() && j.size() == 1 && j.contains(znacka);
}

// Compact one-line form, used for comparing values. Invalid UTF-8 is replaced because the default
// handler would throw from dump.
std::string jakoText(const nlohmann::json& j) {
  return j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace

// ---- observers ----------------------------------------------------------------------------------

struct UlozisteNastaveni::Pozorovatel::Zaznam {
  // One registered observer. The list, the handle and deliveries already posted share it, so fn
  // stays valid until the last of them lets go.
  explicit Zaznam(Pozorovani f) : fn(std::move(f)) {}
  Pozorovani fn;
  std::atomic<bool> zive{true};
};

// The store owns the list and handles refer to it weakly, so a handle may outlive its store. Its
// mutex is separate from the store's mutex_.
struct UlozisteNastaveni::Pozorovatel::Seznam {
  std::mutex mutex;
  std::vector<std::shared_ptr<Zaznam>> zaznamy;
};

UlozisteNastaveni::Pozorovatel::Pozorovatel(std::weak_ptr<Seznam> seznam, std::shared_ptr<Zaznam> zaznam)
    : seznam_(std::move(seznam)), zaznam_(std::move(zaznam)) {}

// Moving empties the source's zaznam_, so the source's destructor cancels nothing.
UlozisteNastaveni::Pozorovatel::Pozorovatel(Pozorovatel&& jiny) noexcept
    : seznam_(std::move(jiny.seznam_)), zaznam_(std::move(jiny.zaznam_)) {}

UlozisteNastaveni::Pozorovatel& UlozisteNastaveni::Pozorovatel::operator=(Pozorovatel&& jiny) noexcept {
  // Without this check, self-assignment would cancel the registration it is meant to keep.
  if (this != &jiny) {
    zrus();
    seznam_ = std::move(jiny.seznam_);
    zaznam_ = std::move(jiny.zaznam_);
  }
  return *this;
}

UlozisteNastaveni::Pozorovatel::~Pozorovatel() { zrus(); }

void UlozisteNastaveni::Pozorovatel::zrus() {
  if (!zaznam_) return;
  // Erasing from the list does not reach a delivery already posted, which holds its own copy of
  // the list; this flag makes it skip the observer.
  zaznam_->zive.store(false);
  // When the store is already gone there is no list left to clean.
  if (auto s = seznam_.lock()) {
    std::lock_guard l(s->mutex);
    std::erase(s->zaznamy, zaznam_);
  }
  zaznam_.reset();
  seznam_.reset();
}

// The registration lasts only as long as the returned handle, so discarding the result cancels it
// at once.
UlozisteNastaveni::Pozorovatel UlozisteNastaveni::pozoruj(Pozorovani pozorovani) {
  auto z = std::make_shared<Pozorovatel::Zaznam>(std::move(pozorovani));
  {
    std::lock_guard l(pozorovatele_->mutex);
    pozorovatele_->zaznamy.push_back(z);
  }
  return Pozorovatel(pozorovatele_, std::move(z));
}

// Works on a snapshot of the list, so observers run without the list mutex and may register or
// cancel others from inside the call. One registered after the snapshot does not get this change.
void UlozisteNastaveni::oznam(const std::string& klic) const {
  std::vector<std::shared_ptr<Pozorovatel::Zaznam>> komu;
  {
    std::lock_guard l(pozorovatele_->mutex);
    komu = pozorovatele_->zaznamy;
  }
  if (komu.empty()) return;
  naHlavnimVlakne([komu = std::move(komu), klic] {
    // The flag is read just before each call, so an observer cancelled by an earlier one in the
    // same round is skipped.
    for (const auto& z : komu)
      if (z->zive.load()) z->fn(klic);
  });
}

// ---- construction and the shared store ----------------------------------------------------------

UlozisteNastaveni::UlozisteNastaveni(std::filesystem::path cesta)
    : cesta_(cesta.is_absolute() ? std::move(cesta) : std::filesystem::absolute(cesta)),
      pozorovatele_(std::make_shared<Pozorovatel::Seznam>()) {}

UlozisteNastaveni::~UlozisteNastaveni() = default;

namespace {
// aktualni is either null or points to a store owned by vsechna; mutex guards both.
struct Sdilene {
  std::mutex mutex;
  UlozisteNastaveni* aktualni = nullptr;
  std::vector<std::unique_ptr<UlozisteNastaveni>> vsechna;  // never freed: references stay valid
};
Sdilene& sdileneStav() {
  static auto* s = new Sdilene;  // outlives every thread that may still read settings at exit
  return *s;
}
}  // namespace

std::filesystem::path UlozisteNastaveni::vychoziCesta() {
  return domovskaSlozka() / ".config/zrm-tyrka/nastaveni.json";
}

// Creation happens under the lock, so threads racing on first use get the same store.
UlozisteNastaveni& UlozisteNastaveni::sdilene() {
  auto& s = sdileneStav();
  std::lock_guard l(s.mutex);
  if (!s.aktualni) {
    s.vsechna.push_back(std::make_unique<UlozisteNastaveni>(vychoziCesta()));
    s.aktualni = s.vsechna.back().get();
  }
  return *s.aktualni;
}

void UlozisteNastaveni::nahradSdilene(std::unique_ptr<UlozisteNastaveni> nove) {
  auto& s = sdileneStav();
  std::lock_guard l(s.mutex);
  // The pointer is taken before the move below empties nove. With null, the earlier stores remain
  // in vsechna and only the current choice is cleared.
  s.aktualni = nove.get();
  if (nove) s.vsechna.push_back(std::move(nove));
}

// ---- reading ------------------------------------------------------------------------------------

std::optional<UlozisteNastaveni::Identita> UlozisteNastaveni::identita(const std::filesystem::path& cesta) {
  struct stat st {};
  // Any failure gives nothing, not only a missing file.
  if (::stat(cesta.c_str(), &st) != 0) return std::nullopt;
  return Identita{st.st_dev, st.st_ino, st.st_size,
                  static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec,
                  static_cast<std::int64_t>(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec};
}

// The caller passes mutex_ locked and gets it back locked, but objekt_ may have changed in
// between, so look up iterators only after this call.
void UlozisteNastaveni::zajistiAktualni(std::unique_lock<std::mutex>& drzeny) const {
  // The common case, one stat: the file is the one we hold in memory.
  if (nacteno_ && identita_ && identita(cesta_) == identita_) return;
  const int fd = ::open(cesta_.c_str(), O_RDONLY | O_CLOEXEC);
  std::optional<Identita> id;
  if (fd < 0) {
    // Only a missing file counts as an empty store; other open errors, such as denied permission,
    // go on to the recovery step below.
    if (errno == ENOENT) {
      // Loaded without an identity means "known to be absent". A repeated read of a missing file
      // then leaves the empty object alone, yet still tries to open it, so a file created later is
      // noticed.
      if (!nacteno_ || identita_) {
        objekt_ = nlohmann::json::object();
        identita_.reset();
        nacteno_ = true;
      }
      return;
    }
  } else {
    // Identity and content come from the same open file, so they always belong together.
    struct stat st {};
    if (::fstat(fd, &st) == 0) {
      id = Identita{st.st_dev, st.st_ino, st.st_size,
                    static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec,
                    static_cast<std::int64_t>(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec};
      if (nacteno_ && identita_ == id) {
        ::close(fd);
        return;
      }
    }
    std::string obsah;
    char buf[16384];
    bool chyba = false;
    // A read may return fewer bytes than asked or be interrupted, so it repeats until 0 marks the
    // end. An error midway sets chyba, which keeps a partial text from being parsed as the whole
    // file.
    for (;;) {
      const ssize_t n = ::read(fd, buf, sizeof buf);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) chyba = true;
      if (n <= 0) break;
      obsah.append(buf, static_cast<size_t>(n));
    }
    ::close(fd);
    if (!chyba && id) {
      // With exceptions off, bad syntax yields a discarded value. An empty file ends up there too
      // and is treated as damaged.
      auto j = nlohmann::json::parse(obsah, nullptr, false);
      if (!j.is_discarded() && j.is_object()) {
        objekt_ = std::move(j);
        identita_ = id;
        nacteno_ = true;
        return;
      }
    }
  }

  // Damaged or unreadable: set it aside under the file lock, where no writer can be replacing it
  // meanwhile. Writers take the file lock before mutex_, so mutex_ is let go first.
  drzeny.unlock();
  nlohmann::json objekt = nlohmann::json::object();
  std::optional<Identita> noveId = id;
  try {
    SdilenyJson::podZamkem(cesta_, [&] {
      // Reads again under the lock: if another process has put a good file in place meanwhile, its
      // content is used and nothing is set aside.
      objekt = SdilenyJson::prectiPodZamkem(cesta_, kOblast);
      // After a damaged file is moved away this is empty, the same state as for a missing file.
      noveId = identita(cesta_);
    });
  } catch (const std::exception& e) {
    // Keep the damaged file's identity so the next read does not try again until it changes.
    zapisDoLogu(std::string(kOblast) + ": " + e.what());
  }
  drzeny.lock();
  // Another writer may have replaced the file since the file lock was released. The identity
  // stored here then no longer matches, and the next read loads the new file.
  objekt_ = std::move(objekt);
  identita_ = noveId;
  nacteno_ = true;
}

// Returns a copy, since objekt_ may be replaced as soon as mutex_ is released.
std::optional<nlohmann::json> UlozisteNastaveni::precti(const std::string& klic) const {
  std::unique_lock l(mutex_);
  zajistiAktualni(l);
  const auto it = objekt_.find(klic);
  if (it == objekt_.end()) return std::nullopt;
  return *it;
}

nlohmann::json UlozisteNastaveni::vse() const {
  std::unique_lock l(mutex_);
  zajistiAktualni(l);
  return objekt_;
}

bool UlozisteNastaveni::obsahuje(const std::string& klic) const { return precti(klic).has_value(); }

std::optional<nlohmann::json> UlozisteNastaveni::hodnota(const std::string& klic) const { return precti(klic); }

std::optional<bool> UlozisteNastaveni::logicka(const std::string& klic) const {
  const auto j = precti(klic);
  if (!j || !j->is_boolean()) return std::nullopt;
  return j->get<bool>();
}

std::optional<std::int64_t> UlozisteNastaveni::celeCislo(const std::string& klic) const {
  const auto j = precti(klic);
  if (!j) return std::nullopt;
  // The parser holds 5 as unsigned and -5 as signed, and is_number_integer accepts both. Unsigned
  // is therefore tested first, so 9223372036854775808 gives nothing instead of wrapping to a
  // negative number.
  if (j->is_number_unsigned()) {
    const auto u = j->get<std::uint64_t>();
    if (u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return std::nullopt;
    return static_cast<std::int64_t>(u);
  }
  if (j->is_number_integer()) return j->get<std::int64_t>();
  return std::nullopt;
}

std::optional<double> UlozisteNastaveni::desetinneCislo(const std::string& klic) const {
  const auto j = precti(klic);
  if (!j || !j->is_number()) return std::nullopt;
  return j->get<double>();
}

std::optional<std::string> UlozisteNastaveni::text(const std::string& klic) const {
  const auto j = precti(klic);
  if (!j || !j->is_string()) return std::nullopt;
  return j->get<std::string>();
}

std::optional<UlozisteNastaveni::Data> UlozisteNastaveni::data(const std::string& klic) const {
  const auto j = precti(klic);
  if (!j || !jeZakodovany(*j, kData)) return std::nullopt;
  const auto& b64 = (*j)[kData];
  if (!b64.is_string()) return std::nullopt;
  const auto& s = b64.get_ref<const std::string&>();
  // The abort option makes an invalid character fail the decoding; by default Qt would skip it and
  // return altered bytes.
  const auto vysledek = QByteArray::fromBase64Encoding(QByteArray(s.data(), static_cast<qsizetype>(s.size())),
                                                       QByteArray::AbortOnBase64DecodingErrors);
  if (!vysledek) return std::nullopt;
  return Data(vysledek.decoded.begin(), vysledek.decoded.end());
}

std::optional<UlozisteNastaveni::Datum> UlozisteNastaveni::datum(const std::string& klic) const {
  const auto j = precti(klic);
  if (!j || !jeZakodovany(*j, kDatum)) return std::nullopt;
  const auto& v = (*j)[kDatum];
  if (!v.is_number()) return std::nullopt;
  const double sekundy = v.get<double>();
  // Beyond ±292,000 years a time_point overflows.
  if (!std::isfinite(sekundy) || std::fabs(sekundy) > 9.0e12) return std::nullopt;
  // Rounds to the nearest microsecond, so a double slightly under the intended value does not lose
  // one: 1.5 becomes 1500000.
  const auto us = std::chrono::microseconds(std::llround(sekundy * 1e6));
  return Datum(std::chrono::duration_cast<Datum::duration>(us));
}

std::optional<nlohmann::json> UlozisteNastaveni::pole(const std::string& klic) const {
  auto j = precti(klic);
  if (!j || !j->is_array()) return std::nullopt;
  return j;
}

std::optional<nlohmann::json> UlozisteNastaveni::slovnik(const std::string& klic) const {
  auto j = precti(klic);
  // An object shaped like an encoded value is refused even when its content is wrong: {"$data": 5}
  // is neither data nor a dictionary.
  if (!j || !j->is_object() || jeZakodovany(*j, kData) || jeZakodovany(*j, kDatum)) return std::nullopt;
  return j;
}

// ---- writing ------------------------------------------------------------------------------------

nlohmann::json UlozisteNastaveni::zakodujData(const Data& data) {
  const QByteArray b(reinterpret_cast<const char*>(data.data()), static_cast<qsizetype>(data.size()));
  // The inner pair starts with a string, so the JSON library builds an object with one key, not an
  // array.
  return {{kData, b.toBase64().toStdString()}};
}

nlohmann::json UlozisteNastaveni::zakodujDatum(Datum datum) {
  const auto us = std::chrono::duration_cast<std::chrono::microseconds>(datum.time_since_epoch()).count();
  // Dividing as double keeps the fraction: 1500000 microseconds are stored as 1.5.
  return {{kDatum, static_cast<double>(us) / 1e6}};
}

// Common path of setters and removal. True means the file now holds the wanted state, also when it
// already did and nothing was written.
bool UlozisteNastaveni::zapis(const std::string& klic, const nlohmann::json* hodnota) {
  bool zmeneno = false;
  try {
    // The lock file lies in the same folder, so the folder must exist before locking.
    vytvorSlozky(cesta_.parent_path(), true);
    SdilenyJson::podZamkem(cesta_, [&] {
      // Starts from the file, not from objekt_, so keys another process has just written are not
      // lost.
      nlohmann::json objekt = SdilenyJson::prectiPodZamkem(cesta_, kOblast);
      const auto it = objekt.find(klic);
      // Compared as text: JSON equality would take 5 and 5.0 for the same value.
      const bool stejne = hodnota ? (it != objekt.end() && jakoText(*it) == jakoText(*hodnota)) : it == objekt.end();
      if (!stejne) {
        if (hodnota) {
          objekt[klic] = *hodnota;
        } else {
          objekt.erase(klic);
        }
        // If this throws, the lines below are skipped, so the mirror keeps its previous content
        // and no observer is told.
        zapisAtomicky(cesta_, SdilenyJson::naText(objekt), MoznostiZapisu{.jenProVlastnika = true});
        zmeneno = true;
      }
      // Still under the file lock: the identity is that of the file we just read or wrote.
      const auto id = identita(cesta_);
      std::lock_guard l(mutex_);
      objekt_ = std::move(objekt);
      identita_ = id;
      nacteno_ = true;
    });
  } catch (const std::exception& e) {
    zapisDoLogu(std::string(kOblast) + ": zápis klíče " + klic + " selhal: " + e.what());
    return false;
  }
  // Posted after both locks are released, and only for a real change.
  if (zmeneno) oznam(klic);
  return true;
}

bool UlozisteNastaveni::nastav(const std::string& klic, bool hodnota) {
  const nlohmann::json j = hodnota;
  return zapis(klic, &j);
}

bool UlozisteNastaveni::nastavCele(const std::string& klic, std::int64_t hodnota) {
  const nlohmann::json j = hodnota;
  return zapis(klic, &j);
}

bool UlozisteNastaveni::odmitniMimoRozsah(const std::string& klic) {
  zapisDoLogu(std::string(kOblast) + ": hodnota klíče " + klic + " je mimo rozsah int64, neuložena");
  return false;
}

bool UlozisteNastaveni::nastavDesetinne(const std::string& klic, double hodnota) {
  if (!std::isfinite(hodnota)) {
    // JSON has no NaN or infinity; writing one would store null.
    zapisDoLogu(std::string(kOblast) + ": hodnota klíče " + klic + " není konečné číslo, neuložena");
    return false;
  }
  const nlohmann::json j = hodnota;
  return zapis(klic, &j);
}

// Without this overload a string literal would pick the bool one, because a pointer converts to
// bool ahead of any conversion to a string class. Null removes the key.
bool UlozisteNastaveni::nastav(const std::string& klic, const char* hodnota) {
  if (!hodnota) return odstran(klic);
  return nastav(klic, std::string_view(hodnota));
}

bool UlozisteNastaveni::nastav(const std::string& klic, const std::string& hodnota) {
  const nlohmann::json j = hodnota;
  return zapis(klic, &j);
}

bool UlozisteNastaveni::nastav(const std::string& klic, std::string_view hodnota) {
  const nlohmann::json j = std::string(hodnota);
  return zapis(klic, &j);
}

bool UlozisteNastaveni::nastav(const std::string& klic, const Data& hodnota) {
  const nlohmann::json j = zakodujData(hodnota);
  return zapis(klic, &j);
}

bool UlozisteNastaveni::nastav(const std::string& klic, Datum hodnota) {
  const nlohmann::json j = zakodujDatum(hodnota);
  return zapis(klic, &j);
}

bool UlozisteNastaveni::nastav(const std::string& klic, const nlohmann::json& hodnota) {
  // A stored null would leave the key present, so obsahuje would still report it.
  if (hodnota.is_null()) return odstran(klic);
  return zapis(klic, &hodnota);
}

// Removing an absent key succeeds without rewriting the file.
bool UlozisteNastaveni::odstran(const std::string& klic) { return zapis(klic, nullptr); }

}  // namespace tyrka::sys
