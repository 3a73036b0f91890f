#include "app/KontextoveMenu.h"

#include <unistd.h>

#include <memory>

#include <QString>
#include <QTextBoundaryFinder>

#include "base/Nastaveni.h"
#include "base/JenNahravani.h"
#include "base/Sluzba.h"
#include "organizations/OrgVyber.h"
#include "platform/capture/X11Okna.h"
#include "recorder/ObrazovkaVidea.h"

namespace tyrka {

namespace {

using A = PolozkaMenu::Akce;

PolozkaMenu polozka(std::string titulek, A akce) {
  PolozkaMenu p;
  p.titulek = std::move(titulek);
  p.akce = akce;
  return p;
}

PolozkaMenu oddelovac() { return polozka({}, A::oddelovac); }

std::vector<PolozkaMenu> diktaty(const std::vector<std::string>& texty) {
  if (texty.empty()) return {polozka("Zatím nic", A::zadna)};
  std::string vse;
  for (auto it = texty.rbegin(); it != texty.rend(); ++it) {
    if (!vse.empty()) vse += "\n\n";
    vse += *it;
  }
  auto kopirovat = polozka("Kopírovat všechna (" + std::to_string(texty.size()) + ")", A::kopirujDiktat);
  kopirovat.data = vse;
  std::vector<PolozkaMenu> v{kopirovat, oddelovac()};
  for (const auto& t : texty) {
    auto p = polozka(zkratText(t, 70), A::kopirujDiktat);
    p.data = t;
    p.tip = t;
    v.push_back(std::move(p));
  }
  return v;
}

std::vector<PolozkaMenu> okna(const StavMenu& s) {
  const bool video = s.rezim == RezimNahravani::video;
  std::vector<PolozkaMenu> v;
  if (video) {
    auto cela = polozka("Celá obrazovka", A::nahrajOkno);
    cela.data = uint32_t{0};
    cela.zaskrtnuto = s.jenOkno == 0;
    v.push_back(std::move(cela));
    v.push_back(oddelovac());
  }
  for (const auto& o : s.okna) {
    auto p = polozka(o.nazev, A::nahrajOkno);
    p.data = o.id;
    p.ikona = o.ikona;
    p.zaskrtnuto = video && o.id == s.jenOkno;
    v.push_back(std::move(p));
  }
  if (s.okna.empty()) v.push_back(polozka("Žádné otevřené okno", A::zadna));
  return v;
}

std::string orizni(const std::string& t) {
  const auto od = t.find_first_not_of(" \t");
  if (od == std::string::npos) return {};
  return t.substr(od, t.find_last_not_of(" \t") - od + 1);
}

}  // namespace

std::string zkratText(const std::string& text, int nejvic) {
  const QString q = QString::fromStdString(text);
  QTextBoundaryFinder hranice(QTextBoundaryFinder::Grapheme, q);
  int znaku = 0;
  while (hranice.toNextBoundary() != -1) {
    if (++znaku == nejvic) {
      const auto konec = hranice.position();
      if (konec >= q.size()) return text;
      return q.left(konec).toStdString() + "…";
    }
  }
  return text;
}

std::vector<PolozkaMenu> sestavMenu(const StavMenu& s) {
  std::vector<PolozkaMenu> menu;
  if (s.jenNahravani) {
    menu.push_back(polozka("Hovory", A::otevriHovory));
  } else {
    menu.push_back(polozka("Knihovna nahrávek", A::otevriKnihovnu));
  }
  auto a = polozka("Poslední diktování", A::podmenu);
  a.podmenu = diktaty(s.diktaty);
  menu.push_back(std::move(a));
  if (s.organizace.size() >= 2) {
    auto b = polozka("Organizace", A::podmenu);
    for (const auto& o : s.organizace) {
      auto p = polozka(o.nazev, A::vyberOrg);
      p.data = o.id;
      p.zaskrtnuto = s.aktivniOrg && *s.aktivniOrg == o.id;
      b.podmenu.push_back(std::move(p));
    }
    menu.push_back(std::move(b));
  }
  if (s.rezim != RezimNahravani::schuzka) {
    auto c = polozka("Nahrát okno", A::podmenu);
    c.podmenu = okna(s);
    menu.push_back(std::move(c));
  }
  if (!s.rezim && s.obrazovky.size() >= 2) {
    auto d = polozka("Obrazovka u videa", A::podmenu);
    for (const auto& o : s.obrazovky) {
      auto p = polozka(o.nazev, A::vyberObrazovku);
      p.data = o.uuid;
      p.zaskrtnuto = o.id == s.obrazovkaVidea;
      d.podmenu.push_back(std::move(p));
    }
    menu.push_back(std::move(d));
  }
  auto kamera = polozka("Kamera u videa", A::prepniKameru);
  kamera.zaskrtnuto = s.kameraVidea;
  menu.push_back(std::move(kamera));
  auto nastaveni = polozka("Nastavení…", A::otevriNastaveni);
  nastaveni.zkratka = "Ctrl+,";
  menu.push_back(std::move(nastaveni));
  menu.push_back(polozka("Aktualizovat (verze " + std::to_string(s.verze) + ")", A::aktualizujTed));
  menu.push_back(s.prihlasen ? polozka("Odhlásit", A::odhlas) : polozka("Přihlásit…", A::prihlas));
  menu.push_back(oddelovac());
  menu.push_back(polozka("Ukončit Uxo Týrku", A::ukoncit));
  return menu;
}

std::vector<OknoKNahrani> oknaKNahrani(const std::vector<capture::InfoOkna>& okna, int32_t vlastniPid) {
  std::vector<OknoKNahrani> v;
  for (const auto& o : okna) {
    // Ordinary windows on screen only (no docks, panels, menus or desktop), of other processes, big enough.
    if (!o.bezne || !o.naObrazovce || o.id == 0) continue;
    if (o.pid == vlastniPid) continue;
    if (o.meze.sirka < 200 || o.meze.vyska < 150) continue;
    std::string nazev = o.vlastnik.empty() ? "Okno" : o.vlastnik;
    if (const auto titulek = orizni(o.titulek); !titulek.empty()) nazev += ": " + titulek;
    v.push_back({o.id, zkratText(nazev, 70)});
  }
  return v;
}

std::vector<OknoKNahrani> oknaKNahrani() {
  // One connection for the life of the program; a display that could not be opened is tried again next time.
  static std::unique_ptr<capture::X11Okna> okna;
  try {
    if (!okna) okna = std::make_unique<capture::X11Okna>();
    auto v = oknaKNahrani(okna->seznam(true), static_cast<int32_t>(::getpid()));
    for (auto& o : v) o.ikona = okna->ikona(o.id, 16);
    return v;
  } catch (...) {
    okna.reset();
    return {};
  }
}

StavMenu KontextoveMenu::stav() {
  StavMenu s;
  s.jenNahravani = JenNahravani::aktivni();
  s.diktaty = posledniDiktaty();
  // A stale list reloads in the background; this menu shows it as it is now, the next one the reload.
  z_.organizace->nacti(false);
  for (const auto& o : z_.organizace->organizace()) s.organizace.push_back({o.id, o.nazev});
  s.aktivniOrg = z_.organizace->aktivni();
  s.rezim = z_.rezim();
  s.jenOkno = z_.jenOkno();
  if (s.rezim != RezimNahravani::schuzka) s.okna = oknaKNahrani();
  if (!s.rezim) {
    for (const auto& o : ObrazovkaVidea::seznam()) s.obrazovky.push_back({o.uuid, o.nazev, o.id});
    s.obrazovkaVidea = ObrazovkaVidea::displej();
  }
  s.kameraVidea = tyrka::kameraVidea();
  s.verze = verzeTyrky();
  s.prihlasen = z_.sluzba.prihlaseno();
  return s;
}

void KontextoveMenu::proved(const PolozkaMenu& p) {
  const auto* text = std::get_if<std::string>(&p.data);
  switch (p.akce) {
    case A::otevriHovory:
      z_.otevriHovory();
      break;
    case A::otevriKnihovnu:
      z_.otevriKnihovnu();
      break;
    case A::otevriNastaveni:
      z_.otevriNastaveni();
      break;
    case A::kopirujDiktat:
      if (text) z_.doSchranky(*text);
      break;
    case A::vyberOrg:
      if (text) {
        for (const auto& o : z_.organizace->organizace()) {
          if (o.id != *text) continue;
          z_.organizace->vyber(o);
          break;
        }
      }
      break;
    case A::nahrajOkno:
      if (const auto* okno = std::get_if<uint32_t>(&p.data)) z_.nahrajOkno(*okno);
      break;
    case A::vyberObrazovku:
      nastavObrazovkaVidea(text ? std::optional<std::string>(*text) : std::nullopt);
      break;
    case A::prepniKameru:
      z_.prepniKameru();
      break;
    case A::aktualizujTed:
      z_.aktualizujTed();
      break;
    case A::prihlas:
      z_.prihlas();
      break;
    case A::odhlas:
      z_.odhlas();
      break;
    case A::ukoncit:
      z_.ukoncit();
      break;
    case A::zadna:
    case A::podmenu:
    case A::oddelovac:
      break;
  }
}

}  // namespace tyrka
