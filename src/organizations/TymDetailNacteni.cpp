/*
 * Sends organisation requests from background tasks and publishes their outcome through zmeneno:
 * the detail of one recording, and reading or changing whom it is shared with. Every request
 * carries the value cislo_ had when it started, and the reply handler compares the two before it
 * touches any state. Observers get one signal when a request starts, with the state cleared or
 * marked busy, and another when an accepted reply has been stored. In SdileniNahravky a change
 * builds on the list an earlier read delivered, so nastav has to run before prepni can do
 * anything.
 */
#include "organizations/TymDetailNacteni.h"

#include "base/AktivniOrg.h"
#include "base/Sluzba.h"
#include "organizations/TymData.h"

namespace tyrka {

namespace {

// An empty segment leaves a double slash and dot segments can be resolved away, so the path would
// name a different resource.
bool jeSegment(const std::string& s) { return !s.empty() && s != "." && s != ".."; }

}  // namespace

TymDetailNacteni::TymDetailNacteni(VolaniOrg zavolej, sys::UlohyNaPozadi::Spoustec naPozadi, SluzbaTyrky sluzba)
    : zavolej_(zavolej ? std::move(zavolej) : vychoziVolaniOrg(std::move(sluzba))), ulohy_("tym-detail", std::move(naPozadi)) {}

TymDetailNacteni::~TymDetailNacteni() = default;

void TymDetailNacteni::nacti(const TymNahravka& n, const std::optional<TymDetailData>& nahled) {
  // The number rises before the early returns, so showing a preview or refusing a key also
  // outdates a request still running.
  const std::uint64_t cislo = ++cislo_;
  klic_ = n.klic();
  detail_.reset();
  chyba_.reset();
  if (nahled) {
    detail_ = nahled;
    emit zmeneno();
    return;
  }
  if (!jeSegment(n.typ) || !jeSegment(n.kdo) || !jeSegment(n.id)) {
    chyba_ = std::string(TymData::kNecitelna);
    emit zmeneno();
    return;
  }
  emit zmeneno();
  // The worker gets its own copies of the routine and the request, so it reads no member of this
  // object from another thread.
  auto zavolej = zavolej_;
  PozadavekOrg p{net::Metoda::get, {"api", "org", "nahravka", n.typ, n.kdo, n.id}};
  ulohy_.spust<OrgApi::Vysledek>([zavolej, p](std::stop_token st) { return zavolej(p, st); },
                                 [this, cislo](OrgApi::Vysledek v) {
                                   if (cislo != cislo_) return;  // another recording is shown now
                                   if (!v.jeUspech()) {
                                     chyba_ = v.chyba().zprava;
                                   } else {
                                     // A body that cannot be read gives nothing, so after an
                                     // accepted reply either detail_ or chyba_ is set.
                                     detail_ = TymDetailData::zOdpovedi(v.telo());
                                     if (!detail_) chyba_ = std::string(TymData::kNecitelna);
                                   }
                                   emit zmeneno();
                                 });
}

SdileniNahravky::SdileniNahravky() : SdileniNahravky(Zavislosti{}) {}

// ulohy_ is built from z_.naPozadi, so z_ has to stay declared before it in the class.
SdileniNahravky::SdileniNahravky(Zavislosti z) : z_(std::move(z)), ulohy_("sdileni-clenum", z_.naPozadi) {
  if (!z_.zavolej) z_.zavolej = vychoziVolaniOrg(z_.sluzba);
  if (!z_.prihlaseno) z_.prihlaseno = [sluzba = z_.sluzba] { return sluzba.prihlaseno(); };
  if (!z_.aktivniOrg) z_.aktivniOrg = [] { return AktivniOrg::id(); };
}

SdileniNahravky::~SdileniNahravky() = default;

// Asks for the active organisation at every call, which is how overKlic notices a switch while the
// recording stays the same. Type "a", no owner, id "7" and organisation "o1" give "a//7/o1".
std::string SdileniNahravky::klicTed() const {
  return typ_ + "/" + kdo_.value_or("") + "/" + id_ + "/" + z_.aktivniOrg().value_or("");
}

void SdileniNahravky::nastav(std::string typ, std::string id, std::optional<std::string> kdo,
                             std::optional<std::string> org) {
  typ_ = std::move(typ);
  id_ = std::move(id);
  kdo_ = std::move(kdo);
  org_ = std::move(org);
  nacti();
}

void SdileniNahravky::overKlic() {
  if (klicTed() != klic_) nacti();
}

void SdileniNahravky::nacti() {
  const std::uint64_t cislo = ++cislo_;
  klic_ = klicTed();
  stav_.reset();
  // The handler of an outdated change returns before it clears this flag, so without this line
  // prepni would stay blocked after a switch to another recording.
  pracuje_ = false;
  emit zmeneno();
  if (!z_.prihlaseno()) return;
  PozadavekOrg p{net::Metoda::get, {"api", "org", "sdileni"}};
  p.dotaz = {{"typ", typ_}, {"id", id_}};
  if (kdo_) p.dotaz["kdo"] = *kdo_;
  p.org = org_;
  auto zavolej = z_.zavolej;
  ulohy_.spust<OrgApi::Vysledek>([zavolej, p](std::stop_token st) { return zavolej(p, st); },
                                 [this, cislo](OrgApi::Vysledek v) {
                                   if (cislo != cislo_ || !v.jeUspech()) return;  // a failed read hides the control
                                   stav_ = SdileniStav::zOdpovedi(v.telo());
                                   emit zmeneno();
                                 });
}

void SdileniNahravky::prepni(const std::string& clen) {
  if (!stav_ || pracuje_) return;
  // The whole list is sent, not the difference: with {a, b} shared, pressing b sends {a} and
  // pressing c sends {a, b, c}.
  const auto seznam = SdileniStav::prepnuto(stav_->sdileno, clen);
  nlohmann::json telo{{"typ", typ_}, {"id", id_}, {"user_ids", seznam}};
  if (kdo_) telo["kdo"] = *kdo_;
  PozadavekOrg p{net::Metoda::post, {"api", "org", "sdileni"}, std::move(telo)};
  p.org = org_;
  pracuje_ = true;
  emit zmeneno();
  // A change keeps the current number instead of taking a new one, so only a later nacti makes its
  // reply stale.
  const std::uint64_t cislo = cislo_;
  auto zavolej = z_.zavolej;
  ulohy_.spust<OrgApi::Vysledek>([zavolej, p](std::stop_token st) { return zavolej(p, st); },
                                 [this, cislo](OrgApi::Vysledek v) {
                                   if (cislo != cislo_) return;  // another recording or organisation by now
                                   if (v.jeUspech()) {
                                     if (auto s = SdileniStav::zOdpovedi(v.telo())) stav_ = std::move(*s);
                                     chyba_.reset();
                                   } else {
                                     chyba_ = v.chyba().zprava;
                                   }
                                   pracuje_ = false;
                                   emit zmeneno();
                                 });
}

}  // namespace tyrka
