#pragma once
// The account deletion in the account card: the entry button "Smazat účet" with its confirmation dialog
// ("Smazat účet?"), and the step below the account row (the code field with its confirm button, the error in
// red, "Poslat znovu" and "Zrušit"; "Účet je smazán." after a deletion). Both follow one SmazaniUctu and only
// call its operations. The dialog is a message box behind a replaceable hook, so tests answer it. Main thread only.

#include <functional>

#include <QWidget>

#include "account/SmazaniUctu.h"
#include "ui-kit/Styl.h"

class QLabel;
class QLineEdit;
class QVBoxLayout;

namespace tyrka {

class TlacitkoStyl;
class SmazaniUctuTlacitko;
class SmazaniUctuKrok;

// The deletion's entry button and step over one model made with `z`, which lives as long as `vlastnik`.
struct CastiSmazaniUctu {
  SmazaniUctuTlacitko* tlacitko = nullptr;
  SmazaniUctuKrok* krok = nullptr;
  SmazaniUctu* data = nullptr;
};
CastiSmazaniUctu castiSmazaniUctu(SmazaniUctu::Zavislosti z, QObject* vlastnik, Vzhled v);

class SmazaniUctuTlacitko final : public QWidget {
  Q_OBJECT

 public:
  enum class Volba { zrusit, smazat, zavreno };
  // Shows the dialog and says how it ended.
  using Dialog = std::function<Volba(QWidget* rodic, const QString& titulek, const QString& zprava)>;
  static constexpr const char* kZprava =
      "Smaže se účet a všechny nahrávky, přepisy a shrnutí na serveru. Nejde to vrátit.";

  SmazaniUctuTlacitko(SmazaniUctu& data, Vzhled v, QWidget* rodic = nullptr);
  TlacitkoStyl* tlacitko() const { return tlacitko_; }
  // The dialog; a message box with "Zrušit" and "Smazat" until replaced.
  Dialog dialog;

 private:
  void obnov();
  SmazaniUctu& data_;
  TlacitkoStyl* tlacitko_;
};

class SmazaniUctuKrok final : public QWidget {
  Q_OBJECT

 public:
  SmazaniUctuKrok(SmazaniUctu& data, Vzhled v, QWidget* rodic = nullptr);
  // The parts a user touches (nullptr when the step does not show them).
  QLineEdit* pole() const { return pole_; }
  TlacitkoStyl* potvrdit() const { return potvrdit_; }
  QLabel* chyba() const { return chyba_; }
  QWidget* poslatZnovu() const { return znovu_; }
  QWidget* zrusit() const { return zrusit_; }

 private:
  void obnov();
  void postav();

  SmazaniUctu& data_;
  Vzhled vzhled_;
  QVBoxLayout* obsah_;
  QWidget* vnitrek_ = nullptr;
  SmazaniUctu::Krok postaveno_ = SmazaniUctu::Krok::nic;
  bool sAdresou_ = false;
  bool postavenoKdy_ = false;
  QLineEdit* pole_ = nullptr;
  TlacitkoStyl* potvrdit_ = nullptr;
  QLabel* adresa_ = nullptr;
  QLabel* chyba_ = nullptr;
  QWidget* znovu_ = nullptr;
  QWidget* zrusit_ = nullptr;
};

}  // namespace tyrka
