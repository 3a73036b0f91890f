#pragma once
// The settings screen of the main window: a top bar with the back button and the tabs "Nastavení" and
// "Organizace", and below it either the general page (the cards "Diktování", "Nahrávání", "Oznámení", "Účet"
// and the footer with the version and the native-library checkbox) or the organisation page (OrganizaceView).
// It stores nothing itself: every control goes through a binding or a callback of NastaveniData, which the
// application wired. The organisation page and the account deletion are other subsystems' widgets over their own
// models: the application hands them in as slots (Okoli::organizace, Okoli::smazani). Main thread only.
//
//   auto* v = new NastaveniView(jadro.nastaveni(), okoli, zpet, Vzhled::tmavy, false, rodic);

#include <functional>
#include <map>
#include <memory>

#include <QPointer>
#include <QWidget>

#include "shell/NastaveniData.h"
#include "ui-kit/Styl.h"

class QCheckBox;
class QGridLayout;
class QLabel;
class QVBoxLayout;

namespace tyrka {

class Kapsle;
class Prepinac;
class TlacitkoStyl;

class NastaveniView final : public QWidget {
  Q_OBJECT

 public:
  // The organisation page and its load (run whenever its tab comes into sight).
  struct StranaOrganizaci {
    QWidget* strana = nullptr;
    std::function<void()> nacti{};
  };
  // The account deletion's entry button (in the account row) and its step (below the row), over one model.
  struct CastiSmazani {
    QWidget* tlacitko = nullptr;
    QWidget* krok = nullptr;
  };

  // What the screen needs besides the settings model; each empty member takes its default.
  struct Okoli {
    std::function<bool()> jenNahravani;      // JenNahravani::aktivni
    std::function<std::int64_t()> verze;     // verzeTyrky
    std::function<std::string()> konektor;   // the organisation's connector address; the service's own by default
    std::function<void(const std::string&)> doSchranky;  // the clipboard
    // The organisation page (the organisations' widgets over their own model); empty: the tab shows nothing.
    std::function<StranaOrganizaci(Vzhled v)> organizace{};
    // The account deletion (the account's widgets over their own model, which lives as long as `vlastnik`);
    // `odhlas` signs out after a completed deletion. Empty: no deletion.
    std::function<CastiSmazani(QObject* vlastnik, Vzhled v, std::function<void()> odhlas)> smazani{};
    // The service: the built-in connector address when `konektor` is empty.
    SluzbaTyrky sluzba{};
  };

  static constexpr const char* kPoznamkaFn =
      "Klávesu fn Linux programům nepředá: diktování jí nepůjde spustit. Zvol Levý Alt, nebo diktuj tlačítkem v liště.";
  static constexpr const char* kKonektorNapoveda = "Vložit v Claude > Nastavení > Konektory > Přidat vlastní konektor";

  // `vKnihovne`: embedded in the library area (a title instead of the top bar, no tabs, no width limit).
  NastaveniView(NastaveniData& data, Okoli okoli, std::function<void()> zpet, Vzhled v, bool vKnihovne = false,
                QWidget* rodic = nullptr);
  ~NastaveniView() override;

  // The native-library choice ("puvodniKnihovna") stored and announced, as the footer's checkbox does it.
  static void ulozPuvodniKnihovnu(bool puvodni);


  // ---- for tests and pictures ----
  Kapsle* zalozky() const { return zalozky_; }
  Kapsle* klavesa() const { return klavesa_; }
  Kapsle* prepis() const { return prepis_; }
  // The switch of a row by its title ("Čištění zvuku", "Konec hovoru", …; "Shrnutí přes můj Claude").
  Prepinac* prepinac(const QString& titulek) const;
  // A button of the general page by its label as built ("Slovník", "Soubory", "Odhlásit", "Kopírovat", …).
  TlacitkoStyl* tlacitko(const QString& popis) const;
  QLabel* poznamkaFn() const { return poznamkaFn_; }
  QLabel* stavClaude() const { return stavClaude_; }
  QLabel* hlaskaUklidu() const { return hlaskaUklidu_; }
  QLabel* ucet() const { return ucet_; }
  QLabel* verze() const { return verze_; }
  QCheckBox* puvodni() const { return puvodni_; }
  QWidget* konektor() const { return konektorRadek_; }
  QWidget* smazat() const { return smazat_; }
  QWidget* krokSmazani() const { return krok_; }
  QWidget* organizace() const { return organizace_; }
  QWidget* obecna() const { return obecna_; }
  int sloupcuOznameni() const { return sloupcu_; }

 protected:
  void showEvent(QShowEvent* udalost) override;
  void resizeEvent(QResizeEvent* udalost) override;

 private:
  void obnov();
  QWidget* obecnaStranka();
  QWidget* sekce(const QString& nadpis, QWidget* obsah);
  QWidget* tlacitkoRadek(std::initializer_list<QWidget*> prvky);
  TlacitkoStyl* noveTlacitko(const QString& popis);
  void nastavSloupce(int n);
  void zkopirujKonektor();

  NastaveniData& data_;
  Okoli okoli_;
  std::function<void()> zpet_;
  Vzhled vzhled_;
  bool vKnihovne_;
  std::function<void()> nactiOrganizace_;
  int posledniZalozka_ = -1;
  bool obnovuji_ = false;  // the controls are being set from the model

  Kapsle* zalozky_ = nullptr;
  QWidget* sloupecW_ = nullptr;
  QWidget* obecna_ = nullptr;
  QWidget* organizace_ = nullptr;
  Kapsle* klavesa_ = nullptr;
  Kapsle* prepis_ = nullptr;
  QLabel* poznamkaFn_ = nullptr;
  QLabel* stavClaude_ = nullptr;
  QLabel* hlaskaUklidu_ = nullptr;
  TlacitkoStyl* uvolnit_ = nullptr;
  QLabel* ucet_ = nullptr;
  TlacitkoStyl* prihlaseni_ = nullptr;
  QWidget* smazat_ = nullptr;
  QWidget* krok_ = nullptr;
  QWidget* konektorCara_ = nullptr;
  QWidget* konektorRadek_ = nullptr;
  TlacitkoStyl* kopirovat_ = nullptr;
  QLabel* verze_ = nullptr;
  QCheckBox* puvodni_ = nullptr;
  QGridLayout* mrizka_ = nullptr;
  std::vector<QWidget*> bunky_;
  int sloupcu_ = 0;
  std::map<QString, Prepinac*> prepinace_;
  std::map<QString, TlacitkoStyl*> tlacitka_;
};

}  // namespace tyrka
