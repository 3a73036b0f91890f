#include "video-upload/ZiveNahravani.h"
#include "base/Cas.h"

#include "base/Sluzba.h"
#include "platform/sys/Log.h"
#include "video-upload/DohanecVidei.h"
#include "video-upload/KusyVidea.h"

#include <algorithm>
#include <cmath>
#include <system_error>

namespace tyrka {

namespace {

// The upload's default wait, cut short by the stop.
bool pauzaVychozi(double sekund, std::stop_token stop) {
  try {
    KusyVidea::cekej(sekund, stop);
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

std::uint64_t velikost(const std::filesystem::path& soubor) {
  std::error_code ec;
  const auto n = std::filesystem::file_size(soubor, ec);
  return ec ? 0 : n;
}


struct Smycka {
  std::filesystem::path soubor;
  std::string id;
  std::string token;
  std::string zaklad;
  std::string adresa;
  ZiveNahravani::Pauza pauza;
  KusyVidea::Cekani cekani;
  // The recording's organisation from its value; nothing: read from the file's side file on the loop's thread.
  std::optional<std::string> org;

  void operator()(std::stop_token stop) {
    if (!org) org = KusyVidea::orgSouboru(soubor, zaklad);
    const std::string druh = zaklad == "/api/n" ? "schůzka" : "video";
    std::int64_t dalsi = 0;
    while (!stop.stop_requested()) {
      pauza(ZiveNahravani::kPauza_s, stop);  // a stop only cuts the wait short
      const std::uint64_t n = velikost(soubor);
      while (!stop.stop_requested() && ZiveNahravani::kusHotovy(n, dalsi)) {
        std::optional<std::string> data;
        try {
          data = KusyVidea::precti(soubor, dalsi);
        } catch (const std::exception&) {
        }
        if (!data) break;  // read again in the next pass
        if (!posli(*data, dalsi, druh, stop)) break;
        ++dalsi;
      }
    }
  }

  // One piece with its retries; true once the service accepted it.
  bool posli(const std::string& data, std::int64_t i, const std::string& druh, std::stop_token stop) const {
    const auto odstupy = KusyVidea::Zavislosti{}.odstupy;
    for (std::size_t pokus = 0;; ++pokus) {
      try {
        KusyVidea::posliJednou(data, i, id, adresa, token, zaklad, stop, nullptr, org);
        return true;
      } catch (const std::exception& e) {
        if (!KusyVidea::opakovat(e) || pokus >= odstupy.size() || stop.stop_requested()) return false;
        zapisDoLogu(druh + " " + id + ": kus " + std::to_string(i) + " se neposlal (" + KusyVidea::popis(e) +
                    "), pokus " + std::to_string(pokus + 2) + " za " + celeSekundy(odstupy[pokus]) + " s");
        try {
          KusyVidea::cekej(odstupy[pokus], stop, cekani);
        } catch (const std::exception&) {
          return false;  // stopped during the wait
        }
      }
    }
  }
};

}  // namespace

ZiveNahravani::ZiveNahravani(SluzbaTyrky sluzba, Pauza pauza, KusyVidea::Cekani cekaniPokusu)
    : pauza_(pauza ? std::move(pauza) : Pauza(pauzaVychozi)),
      cekaniPokusu_(std::move(cekaniPokusu)),
      sluzba_(std::move(sluzba)) {}

ZiveNahravani::~ZiveNahravani() {
  zastavPrijem();
  zastav();
  std::lock_guard u(uklidZamek_);
  if (uklid_.joinable()) {
    uklid_.request_stop();  // it joins whatever is still queued before it ends
    uklid_.join();
  }
}

void ZiveNahravani::zastavPrijem() { prijima_.store(false); }

void ZiveNahravani::pozadejZastaveni() { zastavSmycku(); }

bool ZiveNahravani::pockej(Hodiny::time_point termin) {
  {
    std::unique_lock l(zamek_);
    if (!zmena_.wait_until(l, termin, [this] { return !ukol_ && koncici_.empty() && zavira_ == 0; })) return false;
  }
  // Nothing left to join: the clean-up thread ends as soon as it is asked.
  std::lock_guard u(uklidZamek_);
  if (uklid_.joinable()) {
    uklid_.request_stop();
    uklid_.join();
  }
  return true;
}

void ZiveNahravani::uklizej(std::stop_token stop) {
  std::unique_lock l(zamek_);
  for (;;) {
    zmena_.wait(l, stop, [this] { return !koncici_.empty(); });
    if (koncici_.empty()) return;  // asked to stop with nothing left
    std::jthread smycka = std::move(koncici_.front());
    koncici_.pop_front();
    ++zavira_;
    l.unlock();
    smycka.join();  // its stop was requested: it ends at its next stop test
    l.lock();
    --zavira_;
    zmena_.notify_all();
  }
}

bool ZiveNahravani::pockejNaKoncici(std::chrono::milliseconds limit) {
  std::unique_lock l(zamek_);
  return zmena_.wait_for(l, limit, [this] { return koncici_.empty() && zavira_ == 0; });
}

bool ZiveNahravani::kusHotovy(std::uint64_t velikost, std::int64_t i) {
  if (i < 0) return false;
  return velikost >= (static_cast<std::uint64_t>(i) + 1) * KusyVidea::kVelikostKusu + kOkraj;
}

void ZiveNahravani::spust(const std::filesystem::path& soubor, const std::optional<std::string>& id,
                          const std::string& zaklad, const std::optional<std::string>& org) {
  zastav();
  if (!prijima_.load()) return;
  const auto token = sluzba_.tokenTed();
  if (!token) return;
  video_ = soubor;
  if (zaklad == "/api/video") DohanecVidei::oznac(soubor);
  Smycka smycka{soubor, id ? *id : soubor.stem().string(), *token, zaklad, sluzba_.adresa, pauza_, cekaniPokusu_, org};
  std::lock_guard l(zamek_);
  ukol_ = std::make_unique<std::jthread>(std::move(smycka));
}

void ZiveNahravani::zastav() {
  zastavSmycku();
  video_.reset();
}

void ZiveNahravani::zastavSmycku() {
  {
    std::lock_guard l(zamek_);
    if (!ukol_) return;
    ukol_->request_stop();
    // Stopping does not wait: the loop ends at its next stop test and the clean-up thread joins it then.
    koncici_.push_back(std::move(*ukol_));
    ukol_.reset();
  }
  {
    std::lock_guard u(uklidZamek_);
    if (!uklid_.joinable()) uklid_ = std::jthread([this](std::stop_token stop) { uklizej(stop); });
  }
  zmena_.notify_all();
}

}  // namespace tyrka
