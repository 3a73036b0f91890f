#include "app/UklidNahravek.h"

#include <memory>
#include <system_error>

#include "base/Nastaveni.h"
#include "cleaning/CisteniFronta.h"
#include "video-upload/Sdileni.h"

namespace tyrka {

namespace {

bool stejnaCesta(const std::filesystem::path& a, const std::filesystem::path& b) {
  if (a.lexically_normal() == b.lexically_normal()) return true;
  std::error_code ec;
  return std::filesystem::equivalent(a, b, ec);
}

}  // namespace

Uklid UklidNahravek::uklidAplikace(const Cesta& koren, std::chrono::system_clock::time_point ted,
                                   std::function<std::vector<Cesta>()> nahravane, const CisteniFronta* cisteni) {
  Uklid u;
  u.koren = koren;
  u.ted = ted;
  u.odkaz = [](const Cesta& film) { return Sdileni::odkaz(film); };
  u.vPouziti = [nahravane = std::move(nahravane), cisteni](const Cesta& nahravka) {
    using Polozka = CisteniFronta::Polozka;
    if (cisteni && (cisteni->jeVeFronte(Polozka::schuzka(nahravka)) || cisteni->jeVeFronte(Polozka::video(nahravka))))
      return true;
    if (!nahravane) return false;
    // A recorded file is the recording itself (a video's movie) or lies in it (a meeting's folder).
    for (const Cesta& soubor : nahravane())
      if (stejnaCesta(soubor, nahravka) || stejnaCesta(soubor.parent_path(), nahravka)) return true;
    return false;
  };
  return u;
}

bool UklidNahravek::jeCasNaUklid() const {
  if (!automatickyUklid()) return false;
  if (o_.ted() - posledniUklid() <= kDen) return false;
  return !o_.zaneprazdneno() && !bezi_;
}

void UklidNahravek::uklidKdyzJeCas() {
  if (jeCasNaUklid()) uklid(false);
}

void UklidNahravek::uklid(bool rucne) {
  if (bezi_) return;
  bezi_ = true;
  o_.zverejniBezi(true);
  auto smazane = std::make_shared<std::vector<Smazany>>();
  o_.naPozadi([this, smazane, ted = o_.ted()] { *smazane = o_.proved(ted); },
              [this, smazane, rucne] {
                bezi_ = false;
                o_.zverejniBezi(false);
                nastavPosledniUklid(o_.ted());
                if (!rucne) return;
                int64_t celkem = 0;
                for (const auto& s : *smazane) celkem += s.velikost;
                std::string hlaska = smazane->empty() ? "Není co uklízet" : "Uvolněno " + o_.lidsky(celkem);
                if (const auto volne = o_.volneMisto()) hlaska += " · volných " + o_.lidsky(*volne);
                o_.zverejniHlasku(hlaska);
              });
}

}  // namespace tyrka
