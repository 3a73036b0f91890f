#pragma once
// The not-logged-in view of the library: a lock, "Nepřihlášeno" and the "Přihlásit" button, which opens the login
// form in its place (HlavniStav::zacniPrihlaseni); the gear at the top right opens the settings. While the login
// form is open it shows the form, built anew for every sign-in. Main thread only.

#include <functional>

#include <QWidget>

#include "main-window/HlavniStav.h"
#include "ui-kit/Styl.h"

class QPushButton;
class QStackedLayout;

namespace tyrka {

class TlacitkoStyl;

class Zamceno final : public QWidget {
  Q_OBJECT

 public:
  // `formular`: builds the login form (empty: a plain panel naming it).
  Zamceno(HlavniStav& stav, std::function<QWidget*(QWidget* rodic, Vzhled v)> formular, Vzhled v,
          QWidget* rodic = nullptr);

  QPushButton* prihlasit() const { return prihlasit_; }
  TlacitkoStyl* nastaveni() const { return nastaveni_; }
  // The login form now shown, or nullptr.
  QWidget* formular() const;

 protected:
  void paintEvent(QPaintEvent* udalost) override;
  void resizeEvent(QResizeEvent* udalost) override;

 private:
  void obnov();
  void umistiOzubene();

  HlavniStav& stav_;
  std::function<QWidget*(QWidget* rodic, Vzhled v)> postavFormular_;
  Vzhled vzhled_;
  QStackedLayout* obsah_ = nullptr;
  QWidget* vyzva_ = nullptr;
  QWidget* formular_ = nullptr;
  int cisloFormulare_ = -1;
  QPushButton* prihlasit_ = nullptr;
  TlacitkoStyl* nastaveni_ = nullptr;
};

}  // namespace tyrka
