#include "app/Zapojeni.h"

#include <chrono>
#include <thread>

#include "base/Koren.h"
#include "cleaning/CisteniFronta.h"
#include "cleaning/CisteniZive.h"
#include "speech/PrepisSouboru.h"
#include "speech/Prepisovac.h"
#include "speech/ZivyPrepis.h"
#include "upload/Odesilac.h"
#include "upload/ZiveSledovani.h"
#include "video-upload/KusyVidea.h"
#include "video-upload/Sdileni.h"
#include "video/SlepeniCasti.h"
#include "video/ZvukVidea.h"

namespace tyrka {

namespace fs = std::filesystem;

ZivyPrepisSDorucenim::ZivyPrepisSDorucenim(const ZacatekZivehoPrepisu& zacatek)
    : prepis_(std::make_shared<ZivyPrepis>(zacatek.cil, zacatek.nahravka)),
      sledovani_(std::make_shared<ZiveSledovani>(zacatek.typ, zacatek.recId, zacatek.nazevSoubor, zacatek.start)) {
  auto sledovani = sledovani_;
  prepis_->naRadky = [sledovani](const std::vector<RadekPrepisu>& radky) {
    if (!radky.empty()) sledovani->pridej(radky);
  };
  prepis_->naKonec = [sledovani] {
    sledovani->ukonci();
    // The recorder lets go of the transcript and this delivery right after its end; the final deliveries
    // (up to about two minutes) must outlive them, or the service never hears the end.
    std::thread([sledovani] {
      while (!sledovani->hotovo()) std::this_thread::sleep_for(std::chrono::milliseconds(500));
    }).detach();
  };
  sledovani_->spust();
  prepis_->spust();
}

void ZivyPrepisSDorucenim::pridej(int stopa, double cas, const float* vzorky, int64_t pocet) {
  prepis_->pridej(stopa, cas, vzorky, pocet);
}

void ZivyPrepisSDorucenim::dokonci() { prepis_->dokonci(); }

Nahravac::Zavislosti zapojNahravac(Nahravac::Zavislosti z) {
  if (!z.zivyPrepis) {
    z.zivyPrepis = [](const ZacatekZivehoPrepisu& zacatek) -> std::shared_ptr<ZivyPrepisNahravky> {
      return std::make_shared<ZivyPrepisSDorucenim>(zacatek);
    };
  }
  if (!z.zaradCisteni) {
    z.zaradCisteni = [](const fs::path& slozka, bool prednost) {
      CisteniFronta::zarad(CisteniFronta::Polozka::schuzka(slozka), prednost);
    };
  }
  if (!z.slepCasti) {
    z.slepCasti = [](const std::vector<fs::path>& casti, std::chrono::system_clock::time_point start) {
      return slepCasti(casti, start);
    };
  }
  return z;
}

Odesilac::Zavislosti zapojOdesilac(Odesilac::Zavislosti z) {
  auto& c = z.cisteni;
  if (!c.maOdesilaniCekat) c.maOdesilaniCekat = &CisteniFronta::maOdesilaniCekat;
  if (!c.stavProServer) c.stavProServer = &CisteniFronta::stavProServer;
  if (!c.klicStavu) c.klicStavu = &CisteniFronta::klicStavu;
  // The screen videos' side files of the video assembly: their tracks, levelled audio and cleaning mark.
  if (!z.vytahniStopu) z.vytahniStopu = [](const fs::path& f, int s, const fs::path& cil) {
    return ZvukVidea::vytahni(f, s, cil);
  };
  if (!z.zvukVidea) z.zvukVidea = [](const fs::path& f) { return ZvukVidea::hotovy(f); };
  if (!z.vytvorZvukVidea) z.vytvorZvukVidea = [](const fs::path& f) { return ZvukVidea::vytvor(f).has_value(); };
  if (!z.pripravZvukVidea) z.pripravZvukVidea = [](const fs::path& f) { ZvukVidea::priprav(f); };
  if (!z.cisteniVidea) z.cisteniVidea = [](const fs::path& f) { return ZvukVidea::hodnotaCisteni(f); };
  if (!z.prepisSoubor) {
    z.prepisSoubor = [](const fs::path& zvuk) {
      // The engine that dictation and the live transcript share; made here only when nothing set one.
      auto prepisovac = ZivyPrepis::prepisovac();
      if (!prepisovac) {
        ZivyPrepis::nastavPrepisovac(std::make_shared<Prepisovac>());
        prepisovac = ZivyPrepis::prepisovac();
      }
      return textSouboru(zvuk, *prepisovac);
    };
  }
  if (!z.dorovnej) {
    z.dorovnej = [](const fs::path& soubor, const std::string& id, const std::string& zaklad,
                    const std::vector<std::pair<std::string, std::string>>& dotaz, const std::string& token) {
      return KusyVidea::dorovnej(soubor, id, zaklad, dotaz, token, [](double) {});
    };
  }
  if (!z.popisChyby) z.popisChyby = [](const std::exception_ptr& chyba) { return KusyVidea::popis(chyba); };
  return z;
}

KnihovnaData::Sousede zapojKnihovnu(KnihovnaData::Sousede z) {
  if (!z.stavSchuzky) z.stavSchuzky = &CisteniFronta::stav;
  if (!z.stavVidea) z.stavVidea = &CisteniFronta::stavVidea;
  return z;
}

MistniNahravky::Sousede zapojMistniNahravky(MistniNahravky::Sousede z) {
  if (!z.nahravaSe)
    z.nahravaSe = [] {
      std::vector<fs::path> videa;
      for (const auto& [video, text] : Sdileni::shared().stav()) videa.push_back(video);
      return videa;
    };
  z.knihovna = zapojKnihovnu(std::move(z.knihovna));
  return z;
}

std::function<void(const fs::path&)> poHotovemFilmu(Odesilac& odesilac) {
  return [&odesilac](const fs::path&) { odesilac.movHned(koren()); };
}

void pripojZvukFilmu() {
  CisteniFronta::nastavZvukFilmu({
      .soubor = [](const fs::path& f) { return ZvukVidea::soubor(f); },
      .hotovy = [](const fs::path& f) { return ZvukVidea::hotovy(f); },
      .vycisteny = [](const fs::path& f) { return ZvukVidea::vycisteny(f); },
      .oznacCisteni = [](const fs::path& f, std::string_view h) { ZvukVidea::oznacCisteni(f, h); },
      .hodnotaCisteni = [](const fs::path& f) { return ZvukVidea::hodnotaCisteni(f); },
      .rozpracovano = [](const fs::path& f) { return ZvukVidea::rozpracovano(f); },
      .vytahni = [](const fs::path& f, int s, const fs::path& cil) { return ZvukVidea::vytahni(f, s, cil); },
      .priprav = [](const fs::path& f) { ZvukVidea::priprav(f); },
  });
}

void pripojRecCisteni() {
  CisteniZvuku::RecProCisteni r;
  const auto& filtr = ZivyPrepis::filtr();
  r.filtr.assign(filtr.begin(), filtr.end());
  r.zesileni = [](const float* v, int64_t n) { return ZivyPrepis::zesileni(v, n); };
  r.rozdel = [](const float* v, int64_t n, bool posledni) {
    std::vector<std::pair<int64_t, int64_t>> useky;
    for (const Usek& u : ZivyPrepis::rozdel(v, n, posledni)) useky.emplace_back(u.od, u.do_);
    return useky;
  };
  r.smiTed = [] { return ZivyPrepis::smi(); };
  r.prepis = [](const std::vector<float>& v) -> std::optional<std::vector<CisteniZvuku::RadekZive>> {
    const auto vysledek = ZivyPrepis::prepis(v);  // nothing without an engine owner or when it failed
    if (!vysledek) return std::nullopt;
    std::vector<CisteniZvuku::RadekZive> radky;
    for (const auto& u : *vysledek) radky.push_back({u.od, u.text});
    return radky;
  };
  CisteniZive::nastavRec(std::move(r));
}

void zapojSubsystemy() {
  pripojZvukFilmu();
  pripojRecCisteni();
  // The live transcript's segments go to the process's on-device engine, loaded on first use.
  if (!ZivyPrepis::prepisovac()) ZivyPrepis::nastavPrepisovac(std::make_shared<Prepisovac>());
  ZvukVidea::nastavCisteni([](const fs::path& film, bool prednost) {
    CisteniFronta::zarad(CisteniFronta::Polozka::video(film), prednost);
  });
}

}  // namespace tyrka
