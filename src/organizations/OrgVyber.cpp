/*
 * Loads the organisation state in a chain of background requests: nacti takes a new number,
 * posliNacteni sends under it, poNacteni applies the reply, and nactiMoje follows under the same
 * number when there is more than one organisation. Choices and previews advance the same counter,
 * which is how they outdate a load in flight. A load counts as pending while cisloNacteni_ and
 * odpovezeno_ differ, so each path that ends a current load must bring them together before it
 * signals. Moving a recording stands outside this numbering, and its outcome is applied whatever
 * was loaded or chosen meanwhile.
 */
#include "organizations/OrgVyber.h"

#include "base/AktivniOrg.h"
#include "base/PrisnyJson.h"
#include "platform/sys/HlavniVlakno.h"
#include "platform/sys/Sbernice.h"
#include "platform/sys/UlozisteNastaveni.h"

namespace tyrka {

namespace {

constexpr std::string_view kSpatnaNahravka = "Špatná nahrávka";

// The reply of "/api/org/moje": a list of objects with the texts "typ", "id" and "org"; the first entry of a
// key wins.
std::optional<std::map<std::string, std::string>> mojeZOdpovedi(const std::string& telo) {
  struct Polozka {
    std::string klic, org;
  };
  const auto seznam = PrisnyJson::precti(telo, [](const PrisnyJson& j) {
    return j.seznam([](const PrisnyJson& p) { return Polozka{p.text("typ") + "/" + p.text("id"), p.text("org")}; });
  });
  // Nothing, rather than an empty map, so that nactiMoje can tell an unreadable reply from an
  // empty list and keep the map it has.
  if (!seznam) return std::nullopt;
  std::map<std::string, std::string> moje;
  for (const auto& p : *seznam) moje.emplace(p.klic, p.org);
  return moje;
}

}  // namespace

OrgVyber::OrgVyber() : OrgVyber(Zavislosti{}) {}

OrgVyber::OrgVyber(Zavislosti zavislosti)
    : z_(std::move(zavislosti)), ulohy_("organizace", z_.naPozadi) {
  if (!z_.zavolej) {
    // Captures a copy of the service instead of `this`, because the call runs on a worker thread
    // while the members belong to the main thread.
    z_.zavolej = [sluzba = z_.sluzba](net::Metoda metoda, const std::vector<std::string>& cesta,
                    const std::optional<nlohmann::json>& telo, std::stop_token stop) {
      OrgApi::Volby volby;
      volby.zastaveni = std::move(stop);
      return OrgApi::zavolej(sluzba, metoda, cesta, telo, {}, volby);
    };
  }
  if (!z_.sbernice) z_.sbernice = &sys::Sbernice::sdilena();
}

OrgVyber::~OrgVyber() = default;

std::chrono::steady_clock::time_point OrgVyber::ted() const {
  return z_.hodiny ? z_.hodiny() : std::chrono::steady_clock::now();
}

void OrgVyber::nastavOtevreno(bool otevreno) {
  if (otevreno_ == otevreno) return;
  otevreno_ = otevreno;
  emit zmeneno();
}

void OrgVyber::nastavAktivni(std::optional<std::string> id) {
  // Counted before the comparison, so even naming the organisation that is already current
  // outdates a load in flight. nacita() then stays true until a later load answers.
  ++cisloNacteni_;
  if (aktivni_ == id) return;
  aktivni_ = std::move(id);
  emit zmeneno();
}

void OrgVyber::nastavNahled(std::vector<OrgPolozka> organizace, std::optional<std::string> aktivni,
                            std::map<std::string, std::string> moje) {
  // Sets both counters to the same new number: loads in flight are outdated and nacita() is false
  // at once.
  odpovezeno_ = ++cisloNacteni_;
  organizace_ = std::move(organizace);
  aktivni_ = std::move(aktivni);
  moje_ = std::move(moje);
  emit zmeneno();
}

void OrgVyber::posliZmenu() { z_.sbernice->posli(std::string(AktivniOrg::zmena)); }

void OrgVyber::nacti(bool hned) {
  const auto nyni = ted();
  // The limit itself is still throttled: after a load started at 0 s, an unforced call at 60 s is
  // dropped and one at 61 s goes out.
  if (!hned && posledni_ && nyni - *posledni_ <= kStraz) return;
  // Before any request, so a load that fails still counts.
  posledni_ = nyni;
  posliNacteni(++cisloNacteni_, false);
}

void OrgVyber::posliNacteni(std::uint64_t cislo, bool poOdmitnuti) {
  auto zavolej = z_.zavolej;
  ulohy_.spust<OrgApi::Vysledek>(
      [zavolej](std::stop_token st) { return zavolej(net::Metoda::get, {"api", "org"}, std::nullopt, st); },
      [this, cislo, poOdmitnuti](OrgApi::Vysledek v) { poNacteni(cislo, poOdmitnuti, std::move(v)); });
}

void OrgVyber::poNacteni(std::uint64_t cislo, bool poOdmitnuti, OrgApi::Vysledek v) {
  // The stored organisation was dropped for the repeat: every observer hears of it, whatever the repeat gave.
  if (poOdmitnuti) posliZmenu();
  if (cislo != cisloNacteni_) return;  // a newer load, or the user's choice, came since
  if (!v.jeUspech()) {
    // Without a stored organisation there is nothing to drop, so a 403 is then an ordinary
    // failure.
    if (!poOdmitnuti && v.chyba().kod == 403 && AktivniOrg::id()) {
      // The service refuses the stored organisation: ask again without it, for the user's default one.
      sys::UlozisteNastaveni::sdilene().odstran("aktivniOrg");
      // The repeat keeps its number, so a newer load or a choice still outdates it. The true flag
      // makes a second 403 end in odpovez instead of another repeat.
      posliNacteni(cislo, true);
      return;
    }
    odpovez(cislo);
    return;
  }
  const auto stav = StavOrg::zOdpovedi(v.telo());
  if (!stav) {
    odpovez(cislo);
    return;
  }
  organizace_ = stav->organizace.value_or(std::vector<OrgPolozka>{});
  aktivni_ = stav->org.id;
  mcp_ = stav->mcp;
  mcpOrg_ = stav->org.id;
  // Set before the signal, so a listener that asks nacita() from its slot already gets false.
  odpovezeno_ = cislo;
  emit zmeneno();
  // With a single organisation there is no other to move a recording to, so the second request is
  // spared.
  if (organizace_.size() > 1) nactiMoje(cislo);
}

void OrgVyber::odpovez(std::uint64_t cislo) {
  // A failed load changes nothing but ends the wait: the views stop saying it loads.
  if (odpovezeno_ == cislo) return;
  odpovezeno_ = cislo;
  emit zmeneno();
}

void OrgVyber::nactiMoje(std::uint64_t cislo) {
  auto zavolej = z_.zavolej;
  ulohy_.spust<OrgApi::Vysledek>(
      [zavolej](std::stop_token st) { return zavolej(net::Metoda::get, {"api", "org", "moje"}, std::nullopt, st); },
      [this, cislo](OrgApi::Vysledek v) {
        // A failure here is silent and leaves the former map in place; the organisations from the
        // first reply have already been published.
        if (cislo != cisloNacteni_ || !v.jeUspech()) return;
        auto moje = mojeZOdpovedi(v.telo());
        if (!moje) return;
        moje_ = std::move(*moje);
        emit zmeneno();
      });
}

// Also nothing when the current id is not in the list, as when nastavAktivni names an organisation
// that no load has listed.
std::optional<OrgPolozka> OrgVyber::aktivniPolozka() const {
  if (!aktivni_) return std::nullopt;
  for (const auto& o : organizace_)
    if (o.id == *aktivni_) return o;
  return std::nullopt;
}

void OrgVyber::vyber(const OrgPolozka& polozka) {
  nastavOtevreno(false);
  if (aktivni_ && polozka.id == *aktivni_) return;
  // Stored and made current before posliZmenu, so whoever reacts to the notice finds the new
  // choice in both places.
  sys::UlozisteNastaveni::sdilene().nastav("aktivniOrg", polozka.id);
  ++cisloNacteni_;  // a load already on its way answers for the organisation chosen before
  aktivni_ = polozka.id;
  emit zmeneno();
  posliZmenu();
}

std::optional<std::pair<std::string, std::string>> OrgVyber::rozdelKlic(std::string_view klic) {
  std::size_t i = 0;
  while (i < klic.size() && klic[i] == '/') ++i;  // empty pieces before the type
  // Searching from i skips the leading slashes: in "//video/12" i is 2 and the slash is found at
  // 7, giving "video" and "12". Later slashes stay in the id.
  const auto lomitko = klic.find('/', i);
  if (i >= klic.size() || lomitko == std::string_view::npos) return std::nullopt;
  std::string typ(klic.substr(i, lomitko - i));
  std::string id(klic.substr(lomitko + 1));
  const auto spatny = [](const std::string& s) { return s.empty() || s == "." || s == ".."; };
  if (spatny(typ) || spatny(id)) return std::nullopt;
  return std::make_pair(std::move(typ), std::move(id));
}

void OrgVyber::presun(const std::string& klic, const std::string& org,
                      std::function<void(const std::optional<std::string>& chyba)> hotovo) {
  const auto casti = rozdelKlic(klic);
  if (!casti) {
    // Answered like a reply: later, on the main thread.
    sys::naHlavnimVlakne([hotovo = std::move(hotovo)] {
      if (hotovo) hotovo(std::string(kSpatnaNahravka));
    });
    return;
  }
  auto zavolej = z_.zavolej;
  const nlohmann::json telo{{"typ", casti->first}, {"id", casti->second}, {"org", org}};
  ulohy_.spust<OrgApi::Vysledek>(
      [zavolej, telo](std::stop_token st) { return zavolej(net::Metoda::post, {"api", "org", "presun"}, telo, st); },
      [this, klic, org, hotovo = std::move(hotovo)](OrgApi::Vysledek v) {
        if (!v.jeUspech()) {
          if (hotovo) hotovo(v.chyba().zprava);
          return;
        }
        // Overwrites or adds the entry locally, so listeners see the new place without another
        // load. A failed move returns above and leaves the map untouched.
        moje_[klic] = org;
        emit zmeneno();
        z_.sbernice->posli(std::string(presunuto));
        if (hotovo) hotovo(std::nullopt);
      });
}

}  // namespace tyrka
