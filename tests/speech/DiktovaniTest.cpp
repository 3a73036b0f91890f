// The dictation flow with fake neighbours: start, finish, cancel, the button, insertion or the clipboard
// with its bubble, the recent dictations, failures and the onboarding's test dictation.
#include "speech/Diktovani.h"

#include "base/Nastaveni.h"
#include "platform/sys/HlavniVlakno.h"
#include "speech/Opravy.h"
#include "support/NastaveniTestPomoc.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <future>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace tyrka {
namespace {

class DiktovaniTest : public test::ShellTest {
 protected:
  // Everything the flow did to its neighbours, in order (the flow's main-thread work runs on the fallback
  // queue here, so the list is locked).
  std::mutex m;
  std::vector<std::string> deje;
  std::string textMotoru = "mitink v deset";
  bool selzeStart = false, selzePrepis = false, kamPsat = true, nahrava = false, pruvodce = false;
  bool vlozeniJde = true;  // the paste keystroke can be sent
  std::optional<std::string> nelze;  // why no engine could transcribe
  std::atomic<bool> pustPrepis{true};
  // The flow's clock; each transcription takes 1.25 s of it.
  std::atomic<std::int64_t> hodiny_ms{0};
  std::vector<std::pair<double, std::function<void()>>> pozdeji;

  void zapis(std::string s) {
    std::lock_guard l(m);
    deje.push_back(std::move(s));
  }
  std::vector<std::string> dejeTed() {
    std::lock_guard l(m);
    return deje;
  }

  std::unique_ptr<Diktovani> novy() {
    return std::make_unique<Diktovani>(Diktovani::Zavislosti{
        .spustZaznam = [this] {
          if (selzeStart) throw std::runtime_error("Mikrofon nejde otevřít.");
          zapis("spust");
        },
        .zastavZaznam = [this] { zapis("zastav"); return std::vector<float>(24000, 0.1f); },
        .prepis = [this](const std::vector<float>&) {
          while (!pustPrepis) std::this_thread::sleep_for(std::chrono::milliseconds(5));
          hodiny_ms += 1250;
          if (selzePrepis) throw std::runtime_error("Server neodpověděl.");
          return VysledekDiktatu{textMotoru, "test"};
        },
        .oprav = nullptr,
        .jeKamPsat = [this] { return kamPsat; },
        .vloz = [this](const std::string& t, bool nechat) {
          zapis("vloz[" + t + "]" + (nechat ? " nechat" : ""));
          return vlozeniJde;
        },
        .upozorni = [this](const std::string& a, const std::string& b) { zapis("upozorni " + a + ": " + b); },
        .bublina = [this](bool ukaz, const std::string& a, const std::string& b) {
          zapis(ukaz ? "bublina " + a + " / " + b : "bublina pryc");
        },
        .aktualizujVelikost = [this] { zapis("velikost"); },
        .nahrava = [this] { return nahrava; },
        .nabidniZastaveni = [this] { zapis("nabidniZastaveni"); },
        .hlidac = [this](bool nahr, double limit) {
          zapis("hlidac " + std::to_string(nahr) + " " + std::to_string(static_cast<int>(limit)));
          return std::function<void()>([this] { zapis("hlidac hotov"); });
        },
        .nelzeDiktovat = [this] { return nelze; },
        .pruvodceCeka = [this] { return pruvodce; },
        .pruvodceHotov = [this](const std::string& t) { zapis("pruvodce[" + t + "]"); },
        .pozdeji = [this](double s, std::function<void()> f) {
          std::lock_guard l(m);
          pozdeji.emplace_back(s, std::move(f));
        },
        .ted = [this] { return std::chrono::steady_clock::time_point(std::chrono::milliseconds(hodiny_ms.load())); },
    });
  }

  // Runs the work on the flow's main thread (here the fallback queue) and returns its result.
  template <class F>
  static auto naHlavnim(F f) {
    std::packaged_task<decltype(f())()> ukol(std::move(f));
    auto vysledek = ukol.get_future();
    sys::naHlavnimVlakne([&ukol] { ukol(); });
    return vysledek.get();
  }

  // Until the flow has handled the transcription's result, its last step included. The flag is read on the
  // main thread: the result is handled there in one piece, so when the flag reads false there, the insertion
  // and the last "velikost" have happened and nothing of the flow runs any more while the test goes on.
  // The limit only catches a flow that never finishes: on a crowded machine one take (with the settings
  // written to disk) has taken over 10 s.
  static void pockejNaPrepis(Diktovani& d) {
    ASSERT_TRUE(test::pockejNa([&] { return naHlavnim([&] { return !d.prepisuje(); }); }, std::chrono::seconds(60)));
  }

  void diktuj(Diktovani& d) {
    d.zacniDiktat();
    d.dokonciDiktat();
    pockejNaPrepis(d);
  }
};

TEST_F(DiktovaniTest, UspesnyDiktatDoPolePoOpraveSMezerou) {
  pridejOpravu("mitink", "meeting");
  auto d = novy();
  diktuj(*d);
  EXPECT_EQ(dejeTed(), (std::vector<std::string>{"hlidac 0 4", "spust", "hlidac hotov", "velikost", "zastav",
                                                 "velikost", "vloz[meeting v deset ]", "velikost"}));
  EXPECT_EQ(posledniDiktaty(), std::vector<std::string>{"meeting v deset"});
  const auto radky = logy();
  EXPECT_NE(std::find(radky.begin(), radky.end(), "diktát 1.5 s zvuku -> 1.25 s, test"), radky.end())
      << ::testing::PrintToString(radky);
}

// Nothing could transcribe (no engine on this computer, no login): the key says so at once and records
// nothing, so no speech is taken only to be lost.
TEST_F(DiktovaniTest, BezMotoruNicNenahrajeARekneProcHned) {
  nelze = "Tento počítač přepisovat neumí a přepis na serveru chce přihlášení. Přihlas se (menu týrky).";
  auto d = novy();
  naHlavnim([&] {
    d->zacniDiktat();
    return 0;
  });
  EXPECT_FALSE(d->diktuje());
  EXPECT_EQ(dejeTed(), (std::vector<std::string>{"bublina Diktování teď nejde / " + *nelze}));
  std::vector<std::pair<double, std::function<void()>>> kroky;
  {
    std::lock_guard l(m);
    kroky = pozdeji;
  }
  ASSERT_EQ(kroky.size(), 1u);
  EXPECT_EQ(kroky[0].first, Diktovani::kBublinaNejde_s);
  naHlavnim([&] {
    kroky[0].second();
    return 0;
  });
  EXPECT_EQ(dejeTed().back(), "bublina pryc");
  // Once an engine can, the key records again.
  nelze.reset();
  naHlavnim([&] {
    d->zacniDiktat();
    return 0;
  });
  EXPECT_TRUE(d->diktuje());
}

TEST_F(DiktovaniTest, BezPoleZustaneVeSchranceSBublinouNa3s) {
  kamPsat = false;
  auto d = novy();
  diktuj(*d);
  const auto dd = dejeTed();
  EXPECT_EQ(std::vector<std::string>(dd.end() - 3, dd.end()),
            (std::vector<std::string>{"vloz[mitink v deset ] nechat", "bublina Zkopírováno do schránky / Ctrl+V",
                                      "velikost"}));
  ASSERT_EQ(pozdeji.size(), 1u);
  EXPECT_EQ(pozdeji[0].first, 3.0);
  pozdeji[0].second();
  EXPECT_EQ(dejeTed().back(), "bublina pryc");
}

// A field takes text but the paste keystroke cannot be sent: the text stays on the clipboard (the insertion
// does not put the old content back) and the user is told so, as when no field takes it.
TEST_F(DiktovaniTest, NeodeslaneVlozeniOznamiSchranku) {
  vlozeniJde = false;
  auto d = novy();
  diktuj(*d);
  const auto dd = dejeTed();
  EXPECT_EQ(std::vector<std::string>(dd.end() - 3, dd.end()),
            (std::vector<std::string>{"vloz[mitink v deset ]", "bublina Zkopírováno do schránky / Ctrl+V", "velikost"}));
  ASSERT_EQ(pozdeji.size(), 1u);
  EXPECT_EQ(pozdeji[0].first, 3.0);
}

TEST_F(DiktovaniTest, PoslednichDvacetNejnovejsiPrvni) {
  auto d = novy();
  for (int i = 1; i <= 21; ++i) {
    textMotoru = "diktát " + std::to_string(i);
    diktuj(*d);
  }
  const auto p = posledniDiktaty();
  ASSERT_EQ(p.size(), 20u);
  EXPECT_EQ(p.front(), "diktát 21");
  EXPECT_EQ(p.back(), "diktát 2");
}

TEST_F(DiktovaniTest, TlacitkoTrikratRychleStartKonecNic) {
  pustPrepis = false;
  auto d = novy();
  d->tlacitko();
  EXPECT_TRUE(d->diktuje());
  d->tlacitko();
  EXPECT_TRUE(d->prepisuje());
  d->tlacitko();  // while transcribing: nothing
  d->zacniDiktat();
  EXPECT_FALSE(d->diktuje());
  pustPrepis = true;
  pockejNaPrepis(*d);
  const auto dd = dejeTed();
  EXPECT_EQ(std::count(dd.begin(), dd.end(), "spust"), 1);
}

// Quitting while a take is transcribed: the flow is destroyed on the main thread while its worker finishes;
// the destruction waits for the worker, and the result posted meanwhile finds no flow and does nothing.
TEST_F(DiktovaniTest, ZniceniBehemPrepisuNicNevlozi) {
  pustPrepis = false;
  auto d = novy();
  d->zacniDiktat();
  d->dokonciDiktat();
  const auto pred = dejeTed();
  naHlavnim([&] {
    pustPrepis = true;
    d.reset();
  });
  naHlavnim([] {});  // the worker's result, posted before its thread ended, has had its turn
  EXPECT_EQ(dejeTed(), pred);
  EXPECT_TRUE(posledniDiktaty().empty());
}

TEST_F(DiktovaniTest, PrazdnyVysledekNicNevlozi) {
  nastavSlovnikOprav({{"ehm", ""}});
  textMotoru = "ehm";
  auto d = novy();
  diktuj(*d);
  for (const auto& s : dejeTed()) EXPECT_EQ(s.rfind("vloz", 0), std::string::npos) << s;
  EXPECT_TRUE(posledniDiktaty().empty());
}

TEST_F(DiktovaniTest, SelhaniStartuAPrepisuUpozorni) {
  selzeStart = true;
  auto d = novy();
  d->zacniDiktat();
  EXPECT_FALSE(d->diktuje());
  EXPECT_EQ(dejeTed().back(),
            "upozorni Diktování se nespustilo: Mikrofon nejde otevřít.\n\nZkontroluj v nastavení zvuku, že je "
            "vybraný a zapnutý mikrofon.");
  selzeStart = false;
  selzePrepis = true;
  diktuj(*d);
  const auto dd = dejeTed();
  EXPECT_EQ(dd[dd.size() - 2], "upozorni Přepis se nepovedl: Server neodpověděl.");
  EXPECT_TRUE(posledniDiktaty().empty());
}

TEST_F(DiktovaniTest, PruvodceDostaneTextNicSeNevlozi) {
  pruvodce = true;
  auto d = novy();
  diktuj(*d);
  const auto dd = dejeTed();
  EXPECT_EQ(dd[dd.size() - 2], "pruvodce[mitink v deset]");
  EXPECT_EQ(posledniDiktaty(), std::vector<std::string>{"mitink v deset"});
}

TEST_F(DiktovaniTest, ZruseniATukAKlavesa) {
  auto d = novy();
  d->zrus();  // not recording: nothing
  d->jedenTuk();  // no recording: nothing
  EXPECT_TRUE(dejeTed().empty());
  d->zacniDiktat();
  d->zrus();
  EXPECT_FALSE(d->diktuje());
  EXPECT_FALSE(d->prepisuje());
  EXPECT_EQ(dejeTed().back(), "velikost");
  nahrava = true;
  d->jedenTuk();
  EXPECT_EQ(dejeTed().back(), "nabidniZastaveni");
}

}  // namespace
}  // namespace tyrka
