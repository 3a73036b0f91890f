#pragma once
// Sound devices made up by a test: a list of inputs with kinds, a default input, volumes, inputs that refuse
// to start, and microphones that deliver only the blocks the test sends (as their capture thread would).

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <functional>
#include <mutex>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

#include "platform/audio/ChybaZvuku.h"
#include "platform/sys/DocasnaSlozka.h"
#include "recorder/ZarizeniZvuku.h"

namespace tyrka::test {

inline audio::VstupniZarizeni vstup(std::string nazev, audio::DruhVstupu druh, int kanaly = 2,
                                    std::string popis = "") {
  audio::VstupniZarizeni d;
  d.nazev = std::move(nazev);
  d.popis = popis.empty() ? d.nazev : std::move(popis);
  d.druh = druh;
  d.kanaly = kanaly;
  d.frekvence_hz = 48000;
  return d;
}

class FalesnaZarizeni final : public ZarizeniZvuku {
 public:
  // One attempt to start a capture: what was asked for (nothing = the default input) and what it resolved to.
  struct Pokus {
    std::optional<std::string> pozadovano;
    std::string zdroj;
    bool spusteno = false;
  };

  FalesnaZarizeni(std::vector<audio::VstupniZarizeni> seznam, std::optional<std::string> vychozi)
      : s_(std::make_shared<Stav>()) {
    s_->seznam = std::move(seznam);
    s_->vychozi = std::move(vychozi);
  }

  // --- what the test changes ---
  void nastavVychozi(std::optional<std::string> v) {
    std::lock_guard z(s_->m);
    s_->vychozi = std::move(v);
  }
  // Runs at the start of every connection attempt, outside the fake's locks (may block: a slow device).
  void nastavPredSpustenim(std::function<void()> f) {
    std::lock_guard z(s_->m);
    s_->predSpustenim = std::move(f);
  }
  // Runs when a capture is stopped at the end of a recording (ZdrojZvuku::dokonci), before it stops and
  // outside the fake's locks: the test hands over the blocks still on their way from the server.
  void nastavPriDokonceni(std::function<void()> f) {
    std::lock_guard z(s_->m);
    s_->priDokonceni = std::move(f);
  }
  // Captures ended through dokonci() so far.
  int dokonceni() {
    std::lock_guard z(s_->m);
    return s_->dokonceni;
  }
  void nejdeSpustit(const std::string& zdroj) {
    std::lock_guard z(s_->m);
    s_->nejdeSpustit.insert(zdroj);
  }
  void selhavaSeznam(bool ano) {
    std::lock_guard z(s_->m);
    s_->selhavaSeznam = ano;
  }
  // The sound server is gone (false) or back (true): every question and every start fails meanwhile.
  void serverBezi(bool ano) {
    std::lock_guard z(s_->m);
    s_->selhavaSeznam = !ano;
    s_->serverPryc = !ano;
  }
  void nastavHlasitostTestu(const std::string& zdroj, float h) {
    std::lock_guard z(s_->m);
    s_->hlasitosti[zdroj] = h;
  }
  float hlasitostTestu(const std::string& zdroj) {
    std::lock_guard z(s_->m);
    return s_->hlasitosti[zdroj];
  }

  // The devices tell their watch that the inputs changed (as the sound server's change event would); false
  // when nothing watches.
  bool oznamZmenu() {
    std::function<void()> f;
    {
      std::lock_guard z(s_->m);
      f = s_->naZmenu;
    }
    if (!f) return false;
    f();
    return true;
  }
  // Watches running now.
  int sledovani() {
    std::lock_guard z(s_->m);
    return s_->sledovani;
  }

  // Hands a block to the running capture as its thread would; false when none runs.
  bool posli(const media::ZvukovyBlok& blok) {
    std::lock_guard zz(s_->zachyt);
    if (!s_->naBlok) return false;
    s_->naBlok(blok);
    return true;
  }
  // The running capture ends on its own (the input went away) with that text.
  bool ukonci(const std::string& text = "zvuk: záznam skončil") {
    std::lock_guard zz(s_->zachyt);
    if (!s_->naChybu) return false;
    auto naChybu = std::move(s_->naChybu);
    s_->naBlok = nullptr;
    s_->naChybu = nullptr;
    naChybu(text);
    return true;
  }
  std::vector<Pokus> pokusy() {
    std::lock_guard z(s_->m);
    return s_->pokusy;
  }
  // The input recorded now; empty when nothing records.
  std::string aktivni() {
    std::lock_guard z(s_->m);
    return s_->aktivni;
  }

  // --- ZarizeniZvuku ---
  std::vector<audio::VstupniZarizeni> vstupy() override {
    std::lock_guard z(s_->m);
    if (s_->selhavaSeznam) throw audio::ChybaZvuku("zvuk: seznam zdrojů: Connection refused");
    auto seznam = s_->seznam;
    for (auto& d : seznam) d.vychozi = s_->vychozi && *s_->vychozi == d.nazev;
    return seznam;
  }
  std::optional<std::string> vychoziVstup() override {
    std::lock_guard z(s_->m);
    if (s_->selhavaSeznam) throw audio::ChybaZvuku("zvuk: server: Connection refused");
    return s_->vychozi;
  }
  audio::HlasitostVstupu hlasitost(const std::string& zdroj) override {
    std::lock_guard z(s_->m);
    auto it = s_->hlasitosti.find(zdroj);
    if (it == s_->hlasitosti.end()) throw audio::ChybaZvuku("zvuk: zdroj „" + zdroj + "“: No such entity");
    return {it->second, false};
  }
  void nastavHlasitost(const std::string& zdroj, float h) override {
    std::lock_guard z(s_->m);
    if (!s_->hlasitosti.count(zdroj)) throw audio::ChybaZvuku("zvuk: zdroj „" + zdroj + "“: No such entity");
    s_->hlasitosti[zdroj] = h;
  }
  std::unique_ptr<audio::ZdrojZvuku> mikrofon(const std::optional<std::string>& zdroj,
                                              const audio::ParametryZaznamu&) override {
    return std::make_unique<Mikrofon>(s_, zdroj);
  }
  std::unique_ptr<SledovaniZmen> sledujZmeny(std::function<void()> naZmenu) override {
    std::lock_guard z(s_->m);
    s_->naZmenu = std::move(naZmenu);
    ++s_->sledovani;
    return std::make_unique<Sledovani>(s_);
  }

 private:
  struct Stav {
    std::mutex m;  // the fields below
    std::vector<audio::VstupniZarizeni> seznam;
    std::optional<std::string> vychozi;
    std::set<std::string> nejdeSpustit;
    std::map<std::string, float> hlasitosti;
    bool selhavaSeznam = false;
    bool serverPryc = false;
    std::function<void()> predSpustenim;
    std::function<void()> priDokonceni;
    std::function<void()> naZmenu;  // the last watch's receiver
    int sledovani = 0;
    int dokonceni = 0;
    std::vector<Pokus> pokusy;
    std::string aktivni;
    const void* vlastnik = nullptr;  // the capture whose callbacks are installed

    std::recursive_mutex zachyt;  // held while a callback runs and while a capture stops
    audio::ZdrojZvuku::NaBlok naBlok;
    audio::ZdrojZvuku::NaChybu naChybu;
  };

  class Sledovani final : public SledovaniZmen {
   public:
    explicit Sledovani(std::shared_ptr<Stav> s) : s_(std::move(s)) {}
    ~Sledovani() override {
      std::lock_guard z(s_->m);
      if (--s_->sledovani == 0) s_->naZmenu = nullptr;
    }

   private:
    std::shared_ptr<Stav> s_;
  };

  class Mikrofon final : public audio::ZdrojZvuku {
   public:
    Mikrofon(std::shared_ptr<Stav> s, std::optional<std::string> zdroj) : s_(std::move(s)), zdroj_(std::move(zdroj)) {}
    ~Mikrofon() override { zastav(); }
    void spust(NaBlok naBlok, NaChybu naChybu) override {
      std::function<void()> pred;
      {
        std::lock_guard z(s_->m);
        pred = s_->predSpustenim;
      }
      if (pred) pred();
      zastav();
      std::lock_guard zz(s_->zachyt);
      std::lock_guard z(s_->m);
      Pokus p{zdroj_, zdroj_.value_or(s_->vychozi.value_or("")), false};
      if (s_->serverPryc) {
        s_->pokusy.push_back(p);
        throw audio::ChybaZvuku("zvuk: připojení ke zvukovému serveru: Connection refused");
      }
      const bool existuje = std::any_of(s_->seznam.begin(), s_->seznam.end(),
                                        [&](const audio::VstupniZarizeni& d) { return d.nazev == p.zdroj; });
      if (!existuje || s_->nejdeSpustit.count(p.zdroj)) {
        s_->pokusy.push_back(p);
        throw audio::ChybaZvuku("zvuk: záznam „" + p.zdroj + "“ nejde spustit: Input/output error");
      }
      p.spusteno = true;
      s_->pokusy.push_back(p);
      s_->aktivni = p.zdroj;
      s_->vlastnik = this;
      s_->naBlok = std::move(naBlok);
      s_->naChybu = std::move(naChybu);
      format_ = {48000, 2, p.zdroj};
      bezi_ = true;
    }
    void zastav() override {
      std::lock_guard zz(s_->zachyt);
      std::lock_guard z(s_->m);
      if (s_->vlastnik == this) {
        s_->vlastnik = nullptr;
        s_->naBlok = nullptr;
        s_->naChybu = nullptr;
        s_->aktivni.clear();
      }
      bezi_ = false;
    }
    void dokonci() override {
      std::function<void()> pri;
      {
        std::lock_guard z(s_->m);
        pri = s_->priDokonceni;
        ++s_->dokonceni;
      }
      if (pri) pri();
      zastav();
    }
    bool bezi() const override { return bezi_; }
    void presunNa(const std::string& zdroj) override { format_.zdroj = zdroj; }
    audio::FormatZaznamu format() const override { return format_; }
    std::optional<std::chrono::steady_clock::time_point> posledniBlok() const override { return std::nullopt; }

   private:
    std::shared_ptr<Stav> s_;
    std::optional<std::string> zdroj_;
    audio::FormatZaznamu format_;
    bool bezi_ = false;
  };

  std::shared_ptr<Stav> s_;
};

// A folder of its own for one test, removed with everything in it.
class Slozka final {
 public:
  explicit Slozka(std::string_view predpona = "recorder-test-") : cesta_(sys::novaDocasnaSlozka(predpona)) {}
  ~Slozka() {
    std::error_code ec;
    std::filesystem::remove_all(cesta_, ec);
  }
  Slozka(const Slozka&) = delete;
  Slozka& operator=(const Slozka&) = delete;
  const std::filesystem::path& cesta() const { return cesta_; }

 private:
  std::filesystem::path cesta_;
};

}  // namespace tyrka::test
