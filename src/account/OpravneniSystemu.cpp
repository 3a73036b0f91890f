#include "account/OpravneniSystemu.h"

#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <condition_variable>
#include <mutex>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string_view>

#include "platform/audio/SondaMikrofonu.h"
#include "platform/capture/SondaObrazovky.h"
#include "platform/input/FokusAtspi.h"
#include "platform/input/SondaZpristupneni.h"
#include "platform/sys/Log.h"
#include "platform/sys/OdpojenyProces.h"

namespace tyrka {

OpravneniSystemu::OpravneniSystemu(sys::UlohyNaPozadi::Spoustec naPozadi)
    : ulohy_("opravneni", std::move(naPozadi)) {}

OpravneniSystemu::~OpravneniSystemu() = default;

void OpravneniSystemu::zjisti(std::function<void(StavOpravneni)> hotovo) {
  cekajici_.push_back(std::move(hotovo));
  if (bezi_) return;
  bezi_ = true;
  ulohy_.spust<StavOpravneni>(
      [](std::stop_token) {
        StavOpravneni s;
        s.mikrofon = audio::mikrofonDostupny();
        s.zpristupneni = input::zpristupneniDostupne();
        s.obrazovka = capture::obrazovkaDostupna();
        return s;
      },
      [this](StavOpravneni s) { dokonci(s); });
}

void OpravneniSystemu::dokonci(StavOpravneni stav) {
  bezi_ = false;
  auto cekajici = std::move(cekajici_);
  cekajici_.clear();
  for (auto& f : cekajici) f(stav);
}

std::string OpravneniSystemu::nastaveniZvuku() {
  const char* cesta = std::getenv("PATH");
  std::string_view zbytek = cesta ? cesta : "/usr/bin:/bin";
  while (!zbytek.empty()) {
    const auto konec = zbytek.find(':');
    const std::string slozka(zbytek.substr(0, konec));
    zbytek = konec == std::string_view::npos ? std::string_view{} : zbytek.substr(konec + 1);
    if (slozka.empty()) continue;
    const auto program = std::filesystem::path(slozka) / "pavucontrol";
    if (::access(program.c_str(), X_OK) == 0) return program.string();
  }
  return {};
}

void OpravneniSystemu::pozadejMikrofon() {
  const std::string program = nastaveniZvuku();
  if (program.empty()) {
    zapisDoLogu("průvodce: nastavení zvuku (pavucontrol) není nainstalováno");
    return;
  }
  pid_t pid = 0;
  try {
    // The input devices' tab.
    pid = sys::spustOdpojene({.argumenty = {program, "--tab=4"}, .deskriptory = {}, .novaRelace = true});
  } catch (const std::exception& e) {
    zapisDoLogu(std::string("průvodce: nastavení zvuku se nespustilo: ") + e.what());
    return;
  }
  // The window stays as long as the user wants: its end is collected without holding anything, and a
  // quit leaves it open.
  ulohy_.spust<bool>(
      [pid](std::stop_token st) {
        using namespace std::chrono_literals;
        std::mutex m;
        std::condition_variable_any cv;
        std::unique_lock l(m);
        while (!st.stop_requested()) {
          int stav = 0;
          if (::waitpid(pid, &stav, WNOHANG) != 0) return true;
          cv.wait_for(l, st, 250ms, [] { return false; });
        }
        return false;
      },
      [](bool) {});
}

void OpravneniSystemu::pozadejZpristupneni(std::function<void(bool zapnuto)> hotovo) {
  ulohy_.spust<bool>([](std::stop_token) { return input::zapniPristupnost(); },
                     [hotovo = std::move(hotovo)](bool ok) {
                       if (!ok) zapisDoLogu("průvodce: služba zpřístupnění se nedala zapnout");
                       if (hotovo) hotovo(ok);
                     });
}

}  // namespace tyrka
