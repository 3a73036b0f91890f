#pragma once
// Generated content for the capture stream in tests: displays and windows given by the test, frames of a
// colour that changes with every frame, and a 440 Hz tone in 20 ms blocks, each source on its own thread
// like the real ones. The test closes windows, makes starts or queries fail, and makes running sources fail.

#include "platform/audio/ZdrojZvuku.h"
#include "platform/capture/Obdelnik.h"
#include "recorder/ZdrojeZachytavani.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace tyrka::test {

// One source's thread: runs `tik` every interval until stopped or until `tik` returns false.
class FalesneVlakno {
 public:
  ~FalesneVlakno() { zastav(); }

  void spust(std::chrono::nanoseconds interval, std::function<bool()> tik) {
    zastav();
    std::lock_guard l(m_);
    konec_ = false;
    vlakno_ = std::thread([this, interval, tik = std::move(tik)] {
      vlaknoId_.store(std::this_thread::get_id());
      auto dalsi = std::chrono::steady_clock::now();
      for (;;) {
        {
          std::unique_lock l(m_);
          if (cv_.wait_until(l, dalsi, [this] { return konec_; })) return;
        }
        if (!tik()) return;
        dalsi += interval;
      }
    });
  }

  // No tick runs after it returns (from the thread itself: no further tick).
  void zastav() {
    {
      std::lock_guard l(m_);
      konec_ = true;
    }
    cv_.notify_all();
    if (std::this_thread::get_id() == vlaknoId_.load()) return;
    if (vlakno_.joinable()) vlakno_.join();
  }

 private:
  std::mutex m_;
  std::condition_variable cv_;
  bool konec_ = false;
  std::thread vlakno_;
  std::atomic<std::thread::id> vlaknoId_{};
};

class FalesneZdroje final : public ZdrojeZachytavani {
 public:
  // One source start, as the stream asked for it.
  struct Spusteni {
    std::string druh;  // "obrazovka", "okno", "zvuk", "mikrofon"
    uint32_t cislo = 0;  // display number or window id
    capture::NastaveniSnimani nastaveni;
    audio::ParametryZaznamu parametry;
    std::optional<std::string> zdroj;  // the microphone asked for
  };

  // A display of that size at the origin, main, with a stable id "fake-<cislo>".
  static capture::Displej displej(uint32_t cislo, int sirka, int vyska, bool hlavni = true, std::string nazev = "Falešný") {
    capture::Displej d;
    d.id = "fake-" + std::to_string(cislo);
    d.cislo = cislo;
    d.nazev = std::move(nazev);
    d.meze = {0, 0, sirka, vyska};
    d.hlavni = hlavni;
    return d;
  }
  static capture::InfoOkna okno(uint32_t id, int sirka, int vyska, bool naObrazovce = true) {
    capture::InfoOkna o;
    o.id = id;
    o.meze = {10, 10, sirka, vyska};
    o.naObrazovce = naObrazovce;
    o.titulek = "okno " + std::to_string(id);
    return o;
  }

  FalesneZdroje() : sdilene_(std::make_shared<Sdilene>()) { sdilene_->displeje = {displej(1, 1920, 1080)}; }

  void nastavDispleje(std::vector<capture::Displej> d) {
    std::lock_guard l(sdilene_->m);
    sdilene_->displeje = std::move(d);
  }
  void nastavOkna(std::vector<capture::InfoOkna> o) {
    std::lock_guard l(sdilene_->m);
    sdilene_->okna = std::move(o);
  }
  // The window goes away: out of the list, and its running sources report it on their threads.
  void zavriOkno(uint32_t id) {
    std::lock_guard l(sdilene_->m);
    std::erase_if(sdilene_->okna, [&](const capture::InfoOkna& o) { return o.id == id; });
    sdilene_->zavrena.insert(id);
  }
  // The next `kolik` source starts throw.
  void selzeSpusteni(int kolik, std::string text = "falešný zdroj nejde spustit") {
    std::lock_guard l(sdilene_->m);
    sdilene_->selhaniSpusteni = kolik;
    sdilene_->textSelhani = std::move(text);
  }
  // Queries of displays and windows throw while set.
  void selzeDotaz(bool selze) {
    std::lock_guard l(sdilene_->m);
    sdilene_->selhaniDotazu = selze;
  }
  // Every running source reports a failure on its thread and ends.
  void vyvolejChybu(std::string text) {
    std::lock_guard l(sdilene_->m);
    sdilene_->chyba = std::move(text);
    ++sdilene_->generaceChyby;
  }
  // Called in every source start, before it starts (on the starting thread).
  void priSpusteni(std::function<void(const Spusteni&)> f) {
    std::lock_guard l(sdilene_->m);
    sdilene_->priSpusteni = std::move(f);
  }

  std::vector<Spusteni> spusteni() const {
    std::lock_guard l(sdilene_->m);
    return sdilene_->spusteni;
  }
  size_t pocetSpusteni(const std::string& druh) const {
    std::lock_guard l(sdilene_->m);
    return size_t(std::count_if(sdilene_->spusteni.begin(), sdilene_->spusteni.end(),
                                [&](const Spusteni& s) { return s.druh == druh; }));
  }
  int bezicich() const { return sdilene_->bezicich.load(); }
  // Failures the sources have reported so far (their naChybu has returned).
  int hlasenychChyb() const { return sdilene_->hlasenychChyb.load(); }
  // Milliseconds of the computer's sound the sources have handed over so far (every start together): a test
  // waits for some sound to reach the recorder by this rather than by the wall clock.
  int64_t dodanoZvuku_ms() const { return sdilene_->dodanoZvuku_ms.load(); }
  // The time stamps of every frame the picture sources have made so far, in order per source.
  std::vector<std::chrono::nanoseconds> casySnimku() const {
    std::lock_guard l(sdilene_->m);
    return sdilene_->casySnimku;
  }

  // ---- ZdrojeZachytavani ----
  std::vector<capture::Displej> displeje() override {
    std::lock_guard l(sdilene_->m);
    if (sdilene_->selhaniDotazu) throw std::runtime_error("falešný dotaz na obsah selhal");
    return sdilene_->displeje;
  }
  std::vector<capture::InfoOkna> okna() override {
    std::lock_guard l(sdilene_->m);
    if (sdilene_->selhaniDotazu) throw std::runtime_error("falešný dotaz na obsah selhal");
    return sdilene_->okna;
  }
  bool oknoExistuje(uint32_t id) override {
    std::lock_guard l(sdilene_->m);
    if (sdilene_->selhaniDotazu) throw std::runtime_error("falešný dotaz na obsah selhal");
    return std::any_of(sdilene_->okna.begin(), sdilene_->okna.end(), [&](const auto& o) { return o.id == id; });
  }
  std::unique_ptr<capture::ZdrojObrazu> obrazovka(const capture::Displej& d, const capture::NastaveniSnimani& n,
                                                  capture::ZdrojObrazu::NaSnimek naSnimek,
                                                  capture::ZdrojObrazu::NaChybu naChybu) override {
    return std::make_unique<Obraz>(sdilene_, Spusteni{"obrazovka", d.cislo, n, {}, {}}, capture::sude(d.meze.sirka),
                                   capture::sude(d.meze.vyska), std::move(naSnimek), nullptr, std::move(naChybu));
  }
  std::unique_ptr<capture::ZdrojObrazu> okno(uint32_t id, const capture::NastaveniSnimani& n,
                                             capture::ZdrojObrazu::NaSnimek naSnimek,
                                             capture::X11Okno::NaZmizeni naZmizeni,
                                             capture::ZdrojObrazu::NaChybu naChybu) override {
    int w = 2, h = 2;
    {
      std::lock_guard l(sdilene_->m);
      for (const auto& o : sdilene_->okna)
        if (o.id == id) {
          w = capture::sude(o.meze.sirka);
          h = capture::sude(o.meze.vyska);
        }
    }
    return std::make_unique<Obraz>(sdilene_, Spusteni{"okno", id, n, {}, {}}, w, h, std::move(naSnimek),
                                   std::move(naZmizeni), std::move(naChybu));
  }
  std::unique_ptr<audio::ZdrojZvuku> zvukPocitace(const audio::ParametryZaznamu& p) override {
    return std::make_unique<Zvuk>(sdilene_, Spusteni{"zvuk", 0, {}, p, {}});
  }
  std::unique_ptr<audio::ZdrojZvuku> mikrofon(const std::optional<std::string>& zdroj,
                                              const audio::ParametryZaznamu& p) override {
    return std::make_unique<Zvuk>(sdilene_, Spusteni{"mikrofon", 0, {}, p, zdroj});
  }

 private:
  struct Sdilene {
    mutable std::mutex m;
    std::vector<capture::Displej> displeje;
    std::vector<capture::InfoOkna> okna;
    std::set<uint32_t> zavrena;
    int selhaniSpusteni = 0;
    std::string textSelhani;
    bool selhaniDotazu = false;
    std::string chyba;
    uint64_t generaceChyby = 0;
    std::function<void(const Spusteni&)> priSpusteni;
    std::vector<Spusteni> spusteni;
    std::vector<std::chrono::nanoseconds> casySnimku;
    std::atomic<int> bezicich{0};
    std::atomic<int> hlasenychChyb{0};
    std::atomic<int64_t> dodanoZvuku_ms{0};

    // Records the start and throws when a failure is due. Returns the error generation at the start.
    uint64_t zacni(const Spusteni& s) {
      std::function<void(const Spusteni&)> hak;
      {
        std::lock_guard l(m);
        hak = priSpusteni;
      }
      if (hak) hak(s);
      std::lock_guard l(m);
      spusteni.push_back(s);
      if (selhaniSpusteni > 0) {
        --selhaniSpusteni;
        throw std::runtime_error(textSelhani);
      }
      return generaceChyby;
    }
    // The failure text when one was raised since `od`.
    std::optional<std::string> chybaOd(uint64_t od) {
      std::lock_guard l(m);
      if (generaceChyby != od) return chyba;
      return std::nullopt;
    }
  };

  class Obraz final : public capture::ZdrojObrazu {
   public:
    Obraz(std::shared_ptr<Sdilene> s, Spusteni popis, int w, int h, NaSnimek naSnimek,
          capture::X11Okno::NaZmizeni naZmizeni, NaChybu naChybu)
        : s_(std::move(s)), popis_(std::move(popis)), w_(std::max(2, w)), h_(std::max(2, h)),
          naSnimek_(std::move(naSnimek)), naZmizeni_(std::move(naZmizeni)), naChybu_(std::move(naChybu)) {}
    ~Obraz() override { zastav(); }

    void spust() override {
      const uint64_t chybaOd = s_->zacni(popis_);
      if (popis_.druh == "okno") {
        std::lock_guard l(s_->m);
        const bool je = std::any_of(s_->okna.begin(), s_->okna.end(), [&](const auto& o) { return o.id == popis_.cislo; });
        if (!je) throw std::runtime_error("X11: okno " + std::to_string(popis_.cislo) + " neexistuje");
      }
      bezi_ = true;
      s_->bezicich.fetch_add(1);
      const auto interval = std::chrono::nanoseconds(std::chrono::seconds(1)) / std::max(1, popis_.nastaveni.snimkuZaSekundu);
      vlakno_.spust(interval, [this, chybaOd] {
        if (auto chyba = s_->chybaOd(chybaOd)) {
          if (naChybu_) naChybu_(*chyba);
          s_->hlasenychChyb.fetch_add(1);
          return false;
        }
        if (popis_.druh == "okno") {
          bool zavreno = false;
          {
            std::lock_guard l(s_->m);
            zavreno = s_->zavrena.count(popis_.cislo) > 0;
          }
          if (zavreno) {
            if (naZmizeni_) naZmizeni_();
            return false;
          }
        }
        media::SnimekVidea f;
        f.sirka = w_;
        f.vyska = h_;
        f.radek_bajtu = w_ * 4;
        auto px = std::make_shared<std::vector<uint8_t>>(size_t(w_) * size_t(h_) * 4);
        const uint8_t b = uint8_t(cislo_ * 37), g = uint8_t(cislo_ * 11), r = uint8_t(0x80 + cislo_);
        for (size_t i = 0; i < px->size(); i += 4) {
          (*px)[i] = b;
          (*px)[i + 1] = g;
          (*px)[i + 2] = r;
          (*px)[i + 3] = 255;
        }
        ++cislo_;
        f.pixely = std::move(px);
        f.cas = std::chrono::steady_clock::now().time_since_epoch();
        {
          std::lock_guard l(s_->m);
          s_->casySnimku.push_back(f.cas);
        }
        if (naSnimek_) naSnimek_(f);
        return true;
      });
    }
    void zastav() override {
      vlakno_.zastav();
      if (bezi_.exchange(false)) s_->bezicich.fetch_sub(1);
    }

   private:
    std::shared_ptr<Sdilene> s_;
    Spusteni popis_;
    int w_, h_;
    NaSnimek naSnimek_;
    capture::X11Okno::NaZmizeni naZmizeni_;
    NaChybu naChybu_;
    uint32_t cislo_ = 0;
    std::atomic<bool> bezi_{false};
    FalesneVlakno vlakno_;  // last: stopped before the rest goes
  };

  class Zvuk final : public audio::ZdrojZvuku {
   public:
    static constexpr auto kBlok = std::chrono::milliseconds(20);

    Zvuk(std::shared_ptr<Sdilene> s, Spusteni popis) : s_(std::move(s)), popis_(std::move(popis)) {}
    ~Zvuk() override { zastav(); }

    void spust(NaBlok naBlok, NaChybu naChybu) override {
      zastav();
      const uint64_t chybaOd = s_->zacni(popis_);
      naBlok_ = std::move(naBlok);
      naChybu_ = std::move(naChybu);
      bezi_ = true;
      pocitan_ = true;
      s_->bezicich.fetch_add(1);
      {
        std::lock_guard l(m_);
        posledni_.reset();
      }
      poloha_ = 0;
      zacatek_ = std::chrono::steady_clock::now().time_since_epoch();
      vlakno_.spust(kBlok, [this, chybaOd] {
        if (auto chyba = s_->chybaOd(chybaOd)) {
          bezi_ = false;
          if (naChybu_) naChybu_(*chyba);
          s_->hlasenychChyb.fetch_add(1);
          return false;
        }
        const int rate = popis_.parametry.frekvence_hz;
        const int kanaly = popis_.parametry.kanaly > 0 ? popis_.parametry.kanaly : 2;
        const int64_t snimku = rate * kBlok.count() / 1000;
        std::vector<float> v(size_t(snimku * kanaly));
        for (int64_t i = 0; i < snimku; ++i) {
          const float x = 0.5f * float(std::sin(2.0 * M_PI * 440.0 * double(poloha_ + i) / rate));
          for (int k = 0; k < kanaly; ++k) v[size_t(i * kanaly + k)] = x;
        }
        // Stamped by position, as a sound card's clock would: blocks follow each other without a gap.
        const auto cas = zacatek_ + std::chrono::nanoseconds(poloha_ * 1'000'000'000LL / rate);
        poloha_ += snimku;
        const auto ted = std::chrono::steady_clock::now();
        auto blok = media::ZvukovyBlok::monoFloat(v, rate, cas);
        blok.kanaly = kanaly;
        blok.snimku = snimku;
        {
          std::lock_guard l(m_);
          posledni_ = ted;
        }
        if (naBlok_) naBlok_(std::move(blok));
        if (popis_.druh == "zvuk") s_->dodanoZvuku_ms.fetch_add(kBlok.count());
        return true;
      });
    }
    void zastav() override {
      vlakno_.zastav();
      bezi_ = false;
      if (pocitan_.exchange(false)) s_->bezicich.fetch_sub(1);
    }
    bool bezi() const override { return bezi_.load(); }
    void presunNa(const std::string& zdroj) override { popis_.zdroj = zdroj; }
    audio::FormatZaznamu format() const override {
      return {popis_.parametry.frekvence_hz, popis_.parametry.kanaly > 0 ? popis_.parametry.kanaly : 2,
              popis_.zdroj.value_or(popis_.druh)};
    }
    std::optional<std::chrono::steady_clock::time_point> posledniBlok() const override {
      std::lock_guard l(m_);
      return posledni_;
    }

   private:
    std::shared_ptr<Sdilene> s_;
    Spusteni popis_;
    NaBlok naBlok_;
    NaChybu naChybu_;
    int64_t poloha_ = 0;
    std::chrono::nanoseconds zacatek_{0};
    std::atomic<bool> bezi_{false};
    std::atomic<bool> pocitan_{false};  // counted in bezicich until zastav()
    mutable std::mutex m_;
    std::optional<std::chrono::steady_clock::time_point> posledni_;
    FalesneVlakno vlakno_;  // last: stopped before the rest goes
  };

  std::shared_ptr<Sdilene> sdilene_;
};

}  // namespace tyrka::test
