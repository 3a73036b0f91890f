#pragma once
// Collects what a capture stream delivers to its receiver, and whether it came on the capture queue.

#include "platform/sys/Fronta.h"
#include "recorder/ZachytavaciStream.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <variant>
#include <vector>

namespace tyrka::test {

// What reached the receiver.
struct Prijato {
  tyrka::TypVystupu typ;
  int sirka = 0, vyska = 0;        // frames
  int frekvence = 0, kanaly = 0;   // sound
  std::chrono::nanoseconds cas{0};
  std::chrono::nanoseconds delka{0};
  uint32_t stred = 0;              // frames: the centre pixel (0xAARRGGBB)
  uint32_t okraj = 0;              // frames: the left pixel of the middle row
};

class SberStreamu final {
 public:
  explicit SberStreamu(tyrka::sys::Fronta& fronta) : fronta_(fronta) {}

  tyrka::ZachytavaciStream::Prijemce prijemce() {
    return {[this](const tyrka::ZachytavaciStream::Vzorek& v, tyrka::TypVystupu typ) {
              if (!fronta_.jsemNaFronte()) mimoFrontu_.fetch_add(1);
              if (zdrzeni_.count() > 0) std::this_thread::sleep_for(zdrzeni_);  // a slow receiver, on purpose
              // Counted at its end: a callback still running when the stop returned counts too.
              if (poZastaveni_.load()) poZastaveni_.fetch_add(1);
              Prijato p;
              p.typ = typ;
              if (auto* s = std::get_if<tyrka::media::SnimekVidea>(&v)) {
                p.sirka = s->sirka;
                p.vyska = s->vyska;
                p.cas = s->cas;
                const uint8_t* px = s->pixely->data() + size_t(s->vyska / 2) * s->radek_bajtu + size_t(s->sirka / 2) * 4;
                p.stred = (uint32_t(px[3]) << 24) | (uint32_t(px[2]) << 16) | (uint32_t(px[1]) << 8) | px[0];
                const uint8_t* o = s->pixely->data() + size_t(s->vyska / 2) * s->radek_bajtu;
                p.okraj = (uint32_t(o[3]) << 24) | (uint32_t(o[2]) << 16) | (uint32_t(o[1]) << 8) | o[0];
              } else {
                const auto& b = std::get<tyrka::media::ZvukovyBlok>(v);
                p.frekvence = b.frekvence_hz;
                p.kanaly = b.kanaly;
                p.cas = b.cas;
                p.delka = b.delka();
                if (typ == tyrka::TypVystupu::zvuk) {
                  std::lock_guard l(m_);
                  for (int64_t i = 0; i < b.snimku; ++i) vzorkyZvuku_.push_back(b.vzorek(0, i));
                }
              }
              std::lock_guard l(m_);
              prijato_.push_back(p);
            },
            [this](const std::string& popis) {
              if (!fronta_.jsemNaFronte()) mimoFrontu_.fetch_add(1);
              std::lock_guard l(m_);
              chyby_.push_back(popis);
            }};
  }

  std::vector<Prijato> prijato() const {
    std::lock_guard l(m_);
    return prijato_;
  }
  std::vector<Prijato> typu(tyrka::TypVystupu t) const {
    std::vector<Prijato> v;
    for (const auto& p : prijato())
      if (p.typ == t) v.push_back(p);
    return v;
  }
  size_t pocet(tyrka::TypVystupu t) const { return typu(t).size(); }
  // Channel 0 of every computer-sound block, in order.
  std::vector<float> vzorkyZvuku() const {
    std::lock_guard l(m_);
    return vzorkyZvuku_;
  }
  std::vector<std::string> chyby() const {
    std::lock_guard l(m_);
    return chyby_;
  }
  int mimoFrontu() const { return mimoFrontu_.load(); }
  // From now on every callback counts as one after the stop.
  void oznacZastaveni() { poZastaveni_.store(1); }
  int poZastaveni() const { return std::max(0, poZastaveni_.load() - 1); }
  void zdrzuj(std::chrono::milliseconds t) { zdrzeni_ = t; }

 private:
  tyrka::sys::Fronta& fronta_;
  mutable std::mutex m_;
  std::vector<Prijato> prijato_;
  std::vector<std::string> chyby_;
  std::vector<float> vzorkyZvuku_;
  std::atomic<int> mimoFrontu_{0};
  std::atomic<int> poZastaveni_{0};
  std::chrono::milliseconds zdrzeni_{0};
};

}  // namespace tyrka::test
