#pragma once
// The onboarding wizard's screen over PruvodceData: the top bar with its back arrow (closes the wizard) and a dot
// for each of the seven steps, the current step's page in a centred column 420 pt wide, and the footer with
// "Zpět" and "Další" / "Přeskočit". Every forward action is PruvodceData::dalsi(), so each step can be skipped.
// The page is built anew whenever what it shows changes (step, permissions, test dictation, key, organisations,
// connector address, the copy mark). Main thread only.

#include <functional>
#include <optional>
#include <string>

#include <QWidget>

#include "account/PruvodceData.h"
#include "account/SousedePruvodce.h"
#include "ui-kit/Styl.h"

class QHBoxLayout;
class QVBoxLayout;

namespace tyrka {

namespace stylUctu {
class Odkaz;
}

class PruvodceView final : public QWidget {
  Q_OBJECT

 public:
  struct Okoli {
    // Opens an address in the browser (the connector page); `hotovo` gets, on the main thread, why the browser
    // could not be reached (nothing: it took the address).
    std::function<void(const std::string& adresa,
                       std::function<void(const std::optional<std::string>& chyba)> hotovo)>
        otevriAdresu{};
    // Puts a text on the clipboard (the connector address).
    std::function<void(const std::string&)> doSchranky;
    // The organisation list of the organisations' own widgets (a click on a row makes that organisation
    // active), shown when the user has two or more; empty: the active organisation's name alone.
    std::function<QWidget*(QWidget* rodic, Vzhled v)> nabidkaOrganizaci{};
  };

  // `sousede`: the settings model's key and the organisations (see SousedePruvodce).
  PruvodceView(PruvodceData& data, SousedePruvodce sousede, Vzhled v, Okoli okoli, QWidget* rodic = nullptr);
  ~PruvodceView() override;

  // The page shown now.
  QWidget* strana() const { return strana_; }
  // The connector address the page shows: the organisation's, else the built-in one; nothing while the
  // chooser still loads the organisation just chosen (the page then says it loads).
  std::optional<std::string> adresaKonektoru() const;

 protected:
  void paintEvent(QPaintEvent* udalost) override;

 private:
  void obnov();
  QString podpis() const;
  QWidget* postavStranu();

  DiktovaciKlavesa klavesa() const;
  // The organisations now; nothing without any.
  std::optional<OrganizacePruvodce> organizace() const;

  PruvodceData& data_;
  SousedePruvodce s_;
  Vzhled vzhled_;
  Okoli okoli_;
  bool zkopirovano_ = false;
  QString ukazano_;
  QWidget* tecky_ = nullptr;
  QVBoxLayout* sloupec_ = nullptr;
  QWidget* strana_ = nullptr;
  stylUctu::Odkaz* zpet_ = nullptr;
  stylUctu::Odkaz* dalsi_ = nullptr;
};

}  // namespace tyrka
