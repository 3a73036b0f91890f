/*
 * Runs a dictation through its states: idle, recording, transcribing and idle again. Starting is
 * refused unless the object is idle and still accepting work; finishing takes the samples and
 * hands them to a worker thread, whose result is posted back to the main thread. There the text is
 * corrected, remembered and delivered to the onboarding, the focused field or the clipboard. Flags
 * change only on the main thread, apart from the atomic one that closes the intake, and posted
 * work checks through a weak pointer that the object still exists.
 */
#include "speech/Diktovani.h"

#include "base/Nastaveni.h"
#include "platform/sys/HlavniVlakno.h"
#include "platform/sys/Log.h"
#include "speech/Pozdeji.h"
#include "speech/Klavesa.h"
#include "speech/Opravy.h"


#include <cstdio>
#include <exception>
#include <thread>

namespace tyrka {

namespace {

void zavolejJeLi(const std::function<void()>& f) {
  if (f) f();
}

}  // namespace

void zapamatujDiktat(const std::string& text) {
  auto texty = posledniDiktaty();
  texty.insert(texty.begin(), text);
  // With 20 texts stored the new one makes 21, and the cut drops the last, which is the oldest.
  if (texty.size() > 20) texty.resize(20);
  nastavPosledniDiktaty(texty);
}

// ja_ holds this object's address; weak copies of it expire with the object, which is how timers
// and posted results notice its end.
Diktovani::Diktovani(Zavislosti zavislosti) : z_(std::move(zavislosti)), ja_(std::make_shared<Diktovani*>(this)) {
  if (!z_.oprav) z_.oprav = opravText;
  if (!z_.pozdeji) z_.pozdeji = pozdejiNaHlavnim;
  if (!z_.ted) z_.ted = [] { return std::chrono::steady_clock::now(); };
}

Diktovani::~Diktovani() = default;

// The flag refuses new takes, and closing prace_ makes a take finished later fail to start its
// transcription.
void Diktovani::zastavPrijem() {
  prijima_.store(false);
  prace_.zastavPrijem();
}

void Diktovani::pozadejZastaveni() { prace_.pozadejZastaveni(); }

bool Diktovani::pockej(Hodiny::time_point termin) { return prace_.pockej(termin); }

void Diktovani::zacniDiktat() {
  if (diktuje_ || prepisuje_ || !prijima_.load()) return;
  if (z_.nelzeDiktovat) {
    if (const auto proc = z_.nelzeDiktovat()) {
      // Said at once, before anything is recorded; a bubble, so a key held by habit raises no pile of alerts.
      zapisDoLogu("diktování: nespuštěno, nemá čím přepsat");
      if (z_.bublina) {
        z_.bublina(true, "Diktování teď nejde", *proc);
        std::weak_ptr<Diktovani*> slaby = ja_;
        auto bublina = z_.bublina;
        z_.pozdeji(kBublinaNejde_s, [slaby, bublina] {
          if (slaby.lock()) bublina(false, {}, {});
        });
      }
      return;
    }
  }
  // No accessibility prompt on this desktop: where no accessibility service tells the focus, the text is
  // pasted and also stays on the clipboard.
  const auto oznacHotovo = z_.hlidac ? z_.hlidac(z_.nahrava && z_.nahrava(), 4.0) : std::function<void()>();
  // The watchdog is armed just before the capture starts, and its marker is called on success and
  // on failure alike, so it covers only the start.
  try {
    z_.spustZaznam();
  } catch (const std::exception& e) {
    zavolejJeLi(oznacHotovo);
    if (z_.upozorni) {
      z_.upozorni("Diktování se nespustilo",
                  std::string(e.what()) +
                      "\n\nZkontroluj v nastavení zvuku, že je vybraný a zapnutý mikrofon.");
    }
    return;
  }
  zavolejJeLi(oznacHotovo);
  // Set after the capture has started, so a failed start leaves the object idle.
  diktuje_ = true;
  zavolejJeLi(z_.aktualizujVelikost);
}

void Diktovani::dokonciDiktat() {
  if (!diktuje_) return;
  auto vzorky = std::make_shared<const std::vector<float>>(z_.zastavZaznam());
  // Both flags change before the bar is told, so it sees the transcribing state and bezi() remains
  // true.
  diktuje_ = false;
  prepisuje_ = true;
  zavolejJeLi(z_.aktualizujVelikost);
  const auto zacatek = z_.ted();
  std::weak_ptr<Diktovani*> slaby = ja_;
  auto prepis = z_.prepis;
  auto ted = z_.ted;
  // The last transcription's thread has posted its result already (prepisuje_ was cleared by it).
  const bool spustena = prace_.spust("přepis diktátu", [slaby, vzorky, prepis, ted, zacatek](std::stop_token) {
    std::optional<VysledekDiktatu> vysledek;
    std::string chyba;
    // Everything thrown is turned into a text here, because an exception leaving a thread's
    // function would end the program.
    try {
      vysledek = prepis(*vzorky);
    } catch (const std::exception& e) {
      chyba = e.what();
    } catch (...) {
      chyba = "neznámá chyba";
    }
    const double sekund = std::chrono::duration<double>(ted() - zacatek).count();
    // Only the main thread touches the object: the weak pointer is tested there, where the result
    // is used.
    sys::naHlavnimVlakne([slaby, vzorky, vysledek, chyba, sekund] {
      auto ja = slaby.lock();
      if (!ja) return;
      Diktovani& d = **ja;
      if (vysledek) {
        d.hotovo(*vzorky, sekund, *vysledek);
      } else if (d.z_.upozorni) {
        d.z_.upozorni("Přepis se nepovedl", chyba);
      }
      // Cleared after hotovo(), so no new take can start until this text has been delivered.
      d.prepisuje_ = false;
      zavolejJeLi(d.z_.aktualizujVelikost);
    });
  });
  // A refused thread will post no result, so the state is reset here.
  if (!spustena) {
    zapisDoLogu("diktování: aplikace končí, nahrávka se nepřepíše");
    prepisuje_ = false;
    zavolejJeLi(z_.aktualizujVelikost);
  }
}

void Diktovani::hotovo(const std::vector<float>& vzorky, double sekund, const VysledekDiktatu& v) {
  char radek[256];
  std::snprintf(radek, sizeof radek, "diktát %.1f s zvuku -> %.2f s, %s", static_cast<double>(vzorky.size()) / 16000.0,
                sekund, v.motor.c_str());
  zapisDoLogu(radek);
  const std::string text = z_.oprav(v.text);
  // An empty result ends here: it is neither remembered nor pasted, and no bubble appears.
  if (text.empty()) return;
  zapamatujDiktat(text);
  if (z_.pruvodceCeka && z_.pruvodceCeka()) {
    if (z_.pruvodceHotov) z_.pruvodceHotov(text);
    return;
  }
  // The added space separates this text from the next dictation; the remembered text does not have
  // it. Without a jeKamPsat function the clipboard route below is taken.
  if (z_.jeKamPsat && z_.jeKamPsat()) {
    // Not pasted after all: the text is on the clipboard, and the user is told so as when nothing took it.
    if (!z_.vloz(text + " ", false)) ukazZkopirovano();
    return;
  }
  z_.vloz(text + " ", true);
  ukazZkopirovano();
}

void Diktovani::ukazZkopirovano() {
  if (z_.bublina) {
    z_.bublina(true, kZkopirovano, kZkopirovanoKlavesa);
    auto bublina = z_.bublina;
    std::weak_ptr<Diktovani*> slaby = ja_;
    z_.pozdeji(kBublina_s, [slaby, bublina] {
      if (slaby.lock()) bublina(false, {}, {});
    });
  }
}

// Drops the samples of a running take; a transcription already under way is not affected.
void Diktovani::zrus() {
  if (!diktuje_) return;
  z_.zastavZaznam();
  diktuje_ = false;
  zavolejJeLi(z_.aktualizujVelikost);
}

void Diktovani::jedenTuk() {
  if (z_.nahrava && z_.nahrava()) zavolejJeLi(z_.nabidniZastaveni);
}

void Diktovani::tlacitko() {
  if (!diktuje_ && !prepisuje_) {
    zacniDiktat();
  } else if (diktuje_) {
    dokonciDiktat();
  }
}

// The callbacks hold a plain pointer to this object, so the key must not call them after it is
// destroyed.
void Diktovani::napojKlavesu(Klavesa& klavesa) {
  klavesa.start = [this] { zacniDiktat(); };
  klavesa.hotovo = [this] { dokonciDiktat(); };
  klavesa.zrus = [this] { zrus(); };
  klavesa.jedenTuk = [this] { jedenTuk(); };
  klavesa.bezi = [this] { return bezi(); };
}

}  // namespace tyrka
