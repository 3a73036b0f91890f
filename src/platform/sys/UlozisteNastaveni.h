#pragma once
// The program's settings store: typed key-value pairs in one JSON object file,
// "$HOME/.config/zrm-tyrka/nastaveni.json", mode 0600 from creation.
//
// Encoding (every value keeps its type through a write and a read):
//   Bool            true / false
//   integer         a JSON integer (int64)                          5
//   double          a JSON number with a fraction or exponent        5.0, 0.25 (never written as an integer)
//   string          a JSON string                                    "vlevo"
//   data (bytes)    {"$data": "<base64, standard alphabet, padded>"}
//   date            {"$datum": <seconds since 1970-01-01T00:00:00Z as a double>}, kept to the microsecond
//   array           a JSON array, stored as given
//   dictionary      a JSON object, stored as given; an object whose only key is "$data" or "$datum" is
//                   read as data or date, so dictionaries must not have that shape
//
// Reading: a typed getter gives nothing when the key is absent OR holds another type, so absent, false
// and wrong type are told apart with obsahuje()/hodnota(). The only conversion: an integer read as
// double gives its value as double (a double read as integer is wrong type: it would lose a fraction).
//
// Sharing: every process keeps an in-memory copy, checked against the file's identity (device, inode,
// size, modification and change times) on each read, so values written by another process (the update
// watcher) are seen. Every write is a read-modify-write of the file under SdilenyJson's lock (thread
// mutex + flock) with an atomic replace, so processes writing different keys keep each other's keys
// and never leave a half-written file. A damaged file is moved aside as "nastaveni.json.poskozeny",
// logged ("nastavení: ..."), and the store starts empty.

#include <nlohmann/json.hpp>

#include <sys/types.h>

#include <chrono>
#include <concepts>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tyrka::sys {

class UlozisteNastaveni final {
 public:
  using Data = std::vector<std::uint8_t>;
  using Datum = std::chrono::system_clock::time_point;
  using Pozorovani = std::function<void(const std::string& klic)>;

  // Keeps a change observer registered while it lives. Movable; destroy it (or call zrus) on the
  // main thread to be sure the observer is not running and never runs again.
  class Pozorovatel final {
   public:
    Pozorovatel() = default;
    Pozorovatel(Pozorovatel&& jiny) noexcept;
    Pozorovatel& operator=(Pozorovatel&& jiny) noexcept;
    Pozorovatel(const Pozorovatel&) = delete;
    Pozorovatel& operator=(const Pozorovatel&) = delete;
    ~Pozorovatel();
    void zrus();

   private:
    friend class UlozisteNastaveni;
    struct Zaznam;
    struct Seznam;
    Pozorovatel(std::weak_ptr<Seznam> seznam, std::shared_ptr<Zaznam> zaznam);
    std::weak_ptr<Seznam> seznam_;
    std::shared_ptr<Zaznam> zaznam_;
  };

  // A store over the given file (tests, tools). Nothing is read until first use.
  explicit UlozisteNastaveni(std::filesystem::path cesta);
  ~UlozisteNastaveni();
  UlozisteNastaveni(const UlozisteNastaveni&) = delete;
  UlozisteNastaveni& operator=(const UlozisteNastaveni&) = delete;

  // The process-wide store over "$HOME/.config/zrm-tyrka/nastaveni.json", the path taken from HOME
  // at first use. Any thread.
  static UlozisteNastaveni& sdilene();
  // Test seam: the given store becomes the shared one; nullptr makes the next sdilene() build a new
  // one from HOME. A replaced store stays alive (references to it remain valid). Any thread.
  static void nahradSdilene(std::unique_ptr<UlozisteNastaveni> nove);
  // "$HOME/.config/zrm-tyrka/nastaveni.json" for the current HOME.
  static std::filesystem::path vychoziCesta();

  const std::filesystem::path& cesta() const { return cesta_; }

  // Reading. Any thread.
  bool obsahuje(const std::string& klic) const;
  std::optional<nlohmann::json> hodnota(const std::string& klic) const;  // as stored (encoded form)
  std::optional<bool> logicka(const std::string& klic) const;
  std::optional<std::int64_t> celeCislo(const std::string& klic) const;
  std::optional<double> desetinneCislo(const std::string& klic) const;  // integers convert
  std::optional<std::string> text(const std::string& klic) const;
  std::optional<Data> data(const std::string& klic) const;
  std::optional<Datum> datum(const std::string& klic) const;
  std::optional<nlohmann::json> pole(const std::string& klic) const;
  std::optional<nlohmann::json> slovnik(const std::string& klic) const;
  // Every stored pair (encoded form), e.g. for a settings model loading at once.
  nlohmann::json vse() const;

  // Writing. Each returns false, logs and keeps the previous value when the file cannot be written.
  // Setting a key to the value it already holds changes nothing and notifies no one. Any thread;
  // blocks on the file lock and disk I/O.
  bool nastav(const std::string& klic, bool hodnota);
  template <std::integral T>
    requires(!std::same_as<T, bool>)
  bool nastav(const std::string& klic, T hodnota) {
    if constexpr (std::unsigned_integral<T> && sizeof(T) >= sizeof(std::int64_t)) {
      // Above int64's range a cast would store a negative number.
      if (hodnota > static_cast<T>(std::numeric_limits<std::int64_t>::max())) return odmitniMimoRozsah(klic);
    }
    return nastavCele(klic, static_cast<std::int64_t>(hodnota));
  }
  template <std::floating_point T>
  bool nastav(const std::string& klic, T hodnota) {
    return nastavDesetinne(klic, static_cast<double>(hodnota));
  }
  bool nastav(const std::string& klic, const char* hodnota);
  bool nastav(const std::string& klic, const std::string& hodnota);
  bool nastav(const std::string& klic, std::string_view hodnota);
  bool nastav(const std::string& klic, const Data& hodnota);
  bool nastav(const std::string& klic, Datum hodnota);
  // Arrays, dictionaries, or any value already in stored form; null removes the key.
  bool nastav(const std::string& klic, const nlohmann::json& hodnota);
  bool odstran(const std::string& klic);

  // Calls `pozorovani` on the main thread (naHlavnimVlakne) once for each change this process makes
  // to a key, in the order of the changes. Any thread.
  [[nodiscard]] Pozorovatel pozoruj(Pozorovani pozorovani);

  // The stored forms, for building arrays or dictionaries that hold data or dates.
  static nlohmann::json zakodujData(const Data& data);
  static nlohmann::json zakodujDatum(Datum datum);

 private:
  struct Identita {
    dev_t zarizeni = 0;
    ino_t inode = 0;
    off_t velikost = 0;
    std::int64_t zmenenoNs = 0;
    std::int64_t stavNs = 0;
    bool operator==(const Identita&) const = default;
  };

  bool nastavCele(const std::string& klic, std::int64_t hodnota);
  bool odmitniMimoRozsah(const std::string& klic);  // logs, returns false
  bool nastavDesetinne(const std::string& klic, double hodnota);
  bool zapis(const std::string& klic, const nlohmann::json* hodnota);  // nullptr = remove
  std::optional<nlohmann::json> precti(const std::string& klic) const;
  void zajistiAktualni(std::unique_lock<std::mutex>& drzeny) const;  // may drop and retake the lock
  void oznam(const std::string& klic) const;
  static std::optional<Identita> identita(const std::filesystem::path& cesta);

  const std::filesystem::path cesta_;
  mutable std::mutex mutex_;
  mutable nlohmann::json objekt_ = nlohmann::json::object();
  mutable std::optional<Identita> identita_;
  mutable bool nacteno_ = false;
  std::shared_ptr<Pozorovatel::Seznam> pozorovatele_;
};

}  // namespace tyrka::sys
