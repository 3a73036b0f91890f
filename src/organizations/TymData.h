#pragma once
// The recordings colleagues shared within the active organisation: loads their list ("/api/org/nahravky"),
// throttles reloads to one per 30 s unless asked for at once, drops an answer that comes back after the active
// organisation changed or that a later load overtook, and publishes the list with the last error and whether a
// load for the current organisation has completed. The library view's team filter owns one and decides when to
// load.
//
//   TymData tym;
//   connect(&tym, &TymData::zmeneno, …);
//   tym.nacti(false);        // the filter switched to "Tým", or the 5 s tick while it is shown
//   tym.vyprazdni(); tym.nacti(true);   // the active organisation changed
//
// Main thread only. The requests run as background jobs; destroying the model stops them.

#include <QObject>

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "organizations/TymNahravka.h"
#include "organizations/VolaniOrg.h"
#include "platform/sys/UlohyNaPozadi.h"

namespace tyrka {

class TymData final : public QObject {
  Q_OBJECT

 public:
  using Hodiny = std::function<std::chrono::steady_clock::time_point()>;
  struct Zavislosti {
    VolaniOrg zavolej;                                  // vychoziVolaniOrg(sluzba)
    Hodiny hodiny;                                      // the steady clock
    std::function<std::optional<std::string>()> aktivniOrg;  // AktivniOrg::id
    sys::UlohyNaPozadi::Spoustec naPozadi;
    SluzbaTyrky sluzba;                                 // the service the default `zavolej` asks
  };

  // Loads that are not asked for at once come only when more than this has passed since the last one started.
  static constexpr std::chrono::seconds kStraz{30};
  static constexpr std::string_view kNecitelna = "Nečitelná odpověď";

  TymData();
  explicit TymData(Zavislosti z);
  ~TymData() override;
  TymData(const TymData&) = delete;
  TymData& operator=(const TymData&) = delete;

  // The last list read, in the reply's order; replaced whole, kept through later failures.
  const std::vector<TymNahravka>& nahravky() const { return nahravky_; }
  // The message of the last failed load; nothing after a good one.
  const std::optional<std::string>& chyba() const { return chyba_; }
  // A load for the current organisation has completed (well or not).
  bool nacteno() const { return nacteno_; }

  // Starts a load unless `hned` is false and the last one started at most 30 s ago (a failed one counts).
  void nacti(bool hned);
  // The active organisation changed: an empty list, not loaded (the error stays).
  void vyprazdni();
  // The self-tests' preview: shows `nahravky` as loaded and never asks the service.
  void nastavNahled(std::vector<TymNahravka> nahravky);

 signals:
  void zmeneno();

 private:
  void poNacteni(const std::optional<std::string>& org, uint64_t cislo, OrgApi::Vysledek v);

  Zavislosti z_;
  std::vector<TymNahravka> nahravky_;
  std::optional<std::string> chyba_;
  bool nacteno_ = false;
  std::optional<std::chrono::steady_clock::time_point> posledni_;  // nothing: the distant past
  uint64_t nacteni_ = 0;  // loads started; only the last one's answer counts
  sys::UlohyNaPozadi ulohy_;  // last: destroyed first
};

}  // namespace tyrka
