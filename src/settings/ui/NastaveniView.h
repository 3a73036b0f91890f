#pragma once
// The settings screen of the main window: a top bar with the back button and the tabs "Nastavení" and
// "Organizace", and below it either the general page (the cards "Diktování", "Nahrávání", "Oznámení", "Účet"
// and the footer with the version and the native-library checkbox) or the organisation page (OrganizaceView).
// It stores nothing itself: every control goes through a binding or a callback of NastaveniData, which the
// application wired. It owns the organisation page's model and the account deletion's model for as long as it
// lives. Main thread only.
//
//   auto* v = new NastaveniView(jadro.nastaveni(), okoli, zpet, Vzhled::tmavy, false, rodic);

#include <functional>
#include <map>
#include <memory>

#include <QPointer>
#include <QWidget>

#include "account/SmazaniUctu.h"
#include "organizations/OrgData.h"
#include "shell/NastaveniData.h"
#include "ui-kit/Styl.h"

class QCheckBox;
class QGridLayout;
class QLabel;
class QVBoxLayout;

namespace tyrka {

class Kapsle;
class OrganizaceView;
class OrgVyber;
class Prepinac;
class SmazaniUctuKrok;
class SmazaniUctuTlacitko;
class TlacitkoStyl;

class NastaveniView final : public QWidget {
  Q_OBJECT

 public:
  // What the screen needs besides the settings model; each empty member takes its default.
  struct Okoli {
    OrgData::Zavislosti org;                 // the organisation page's requests
    SmazaniUctu::Zavislosti smazani;         // the deletion's requests
    std::function<bool()> jenNahravani;      // JenNahravani::aktivni
    std::function<std::int64_t()> verze;     // verzeTyrky
    std::function<std::string()> konektor;   // the organisation's connector address, else the built-in one
    std::function<void(const std::string&)> doSchranky;  // the clipboard
    // The application's organisation chooser: the organisation page switches through it and the default
    // connector address is its organisation's. Without one: no switch, the built-in address.
    OrgVyber* orgVyber = nullptr;
    // The service: the default of `org.sluzba` and `smazani.sluzba`, and the built-in connector address.
    SluzbaTyrky sluzba;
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

  OrgData& org() { return *org_; }
  SmazaniUctu& smazani() { return *smazani_; }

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
  SmazaniUctuTlacitko* smazat() const { return smazat_; }
  SmazaniUctuKrok* krokSmazani() const { return krok_; }
  OrganizaceView* organizace() const { return organizace_; }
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
  std::unique_ptr<OrgData> org_;
  std::unique_ptr<SmazaniUctu> smazani_;
  int posledniZalozka_ = -1;
  bool obnovuji_ = false;  // the controls are being set from the model

  Kapsle* zalozky_ = nullptr;
  QWidget* sloupecW_ = nullptr;
  QWidget* obecna_ = nullptr;
  OrganizaceView* organizace_ = nullptr;
  Kapsle* klavesa_ = nullptr;
  Kapsle* prepis_ = nullptr;
  QLabel* poznamkaFn_ = nullptr;
  QLabel* stavClaude_ = nullptr;
  QLabel* hlaskaUklidu_ = nullptr;
  TlacitkoStyl* uvolnit_ = nullptr;
  QLabel* ucet_ = nullptr;
  TlacitkoStyl* prihlaseni_ = nullptr;
  SmazaniUctuTlacitko* smazat_ = nullptr;
  SmazaniUctuKrok* krok_ = nullptr;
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
