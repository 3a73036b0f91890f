#include "app/ui/DiktatAplikace.h"

#include "base/Nastaveni.h"
#include "platform/sys/Log.h"
#include "recorder/VstupniZarizeni.h"
#include "platform/media/VyberKanalu.h"
#include "speech/SherpaDiktat.h"
#include "speech/ZivyPrepis.h"
#include "speech/ui/VkladaniTextu.h"

#include <atomic>
#include <thread>

namespace tyrka {

DiktatAplikace::DiktatAplikace(Diktovani::Zavislosti okoli)
    : prepisovac_(std::make_shared<Prepisovac>()), vyber_(std::make_shared<VyberKanalu>("mikrofon diktování")) {
  diktovac_ = std::make_unique<Diktovac>(Diktovac::Zavislosti{
      .otevri = nullptr,
      .vychoziJeBluetooth = [] { return vychoziJeBluetooth(); },
      .vestavenyMikrofon = [] { return vestavenyMikrofon(); },
      .naMono = [vyber = vyber_](const media::ZvukovyBlok& b) { return naMono(b, vyber.get()); },
      .pozdeji = nullptr,
  });
  // The live transcript shares this engine owner and waits while a dictation is taken or transcribed. Its
  // gate is read on the transcript's queue, so the flow's main-thread state is published through an atomic
  // at each change (every change of the flow's state asks for the bar's size).
  auto diktatBezi = std::make_shared<std::atomic<bool>>(false);
  okoli.aktualizujVelikost = [this, diktatBezi, bar = std::move(okoli.aktualizujVelikost)] {
    diktatBezi->store(diktovani_->bezi());
    if (bar) bar();
  };
  ZivyPrepis::nastavPrepisovac(prepisovac_);
  ZivyPrepis::nastavSmiTed([diktatBezi] { return !diktatBezi->load(); });
  okoli.spustZaznam = [this] { diktovac_->spust(); };
  okoli.zastavZaznam = [this] { return diktovac_->zastav(); };
  okoli.prepis = [this](const std::vector<float>& v) { return prepisovac_->prepisDiktat(v); };
  okoli.jeKamPsat = jeKamPsat;
  okoli.vloz = vlozText;
  diktovani_ = std::make_unique<Diktovani>(std::move(okoli));
  diktovani_->napojKlavesu(klavesa_);
}

DiktatAplikace::~DiktatAplikace() = default;

void DiktatAplikace::spustKlavesu() { klavesa_.spust(); }

void DiktatAplikace::pripravMotor() {
  if (diktovaciKlavesa() == DiktovaciKlavesa::vypnuto) return;
  if (SherpaDiktat::maKnihovny() && prepisDiktovani() == PrepisDiktovani::server) return;
  // The thread holds the engine choice, so a preparation still running at exit finds it alive.
  std::thread([p = prepisovac_] {
    try {
      if (SherpaDiktat::maKnihovny()) {
        SherpaDiktat::sdileny().priprav();
      } else {
        p->pripravParakeet();
      }
    } catch (const std::exception& e) {
      zapisDoLogu(std::string("diktování: přepis v Macu se nepřipravil: ") + e.what());
    }
  }).detach();
}

}  // namespace tyrka
