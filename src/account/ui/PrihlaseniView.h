#pragma once
// The sign-in form over one PrihlaseniData: the title "Přihlášení", the current step (the e-mail address, the
// six code cells, or a pasted access code) and an error line that always keeps its height. A column 340 pt
// wide; the focused field of each new step takes the keyboard. The view only drives the model: it closes
// nothing itself. Main thread only.

#include <functional>
#include <memory>
#include <string>

#include <QWidget>

#include "account/PrihlaseniData.h"
#include "ui-kit/Styl.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QStackedLayout;

namespace tyrka {

// The six code cells: one focusable widget that draws them and takes typing, Backspace, paste and
// input-method text into the model's code.
class KodovaPole final : public QWidget {
  Q_OBJECT

 public:
  KodovaPole(std::shared_ptr<PrihlaseniData> data, Vzhled v, QWidget* rodic = nullptr);
  QSize sizeHint() const override;
  // Cell i's rectangle.
  QRectF bunka(int i) const;

 protected:
  void paintEvent(QPaintEvent* udalost) override;
  void keyPressEvent(QKeyEvent* udalost) override;
  void inputMethodEvent(QInputMethodEvent* udalost) override;
  QVariant inputMethodQuery(Qt::InputMethodQuery dotaz) const override;
  void mousePressEvent(QMouseEvent* udalost) override;
  void focusInEvent(QFocusEvent* udalost) override;
  void focusOutEvent(QFocusEvent* udalost) override;

 private:
  void pridej(const QString& text);
  std::shared_ptr<PrihlaseniData> data_;
  Vzhled vzhled_;
};

class PrihlaseniView final : public QWidget {
  Q_OBJECT

 public:
  // `otevriAdresu` opens the consent's link in the browser.
  PrihlaseniView(std::shared_ptr<PrihlaseniData> data, Vzhled v,
                 std::function<void(const std::string&)> otevriAdresu, QWidget* rodic = nullptr);
  ~PrihlaseniView() override;

  PrihlaseniData& data() { return *data_; }
  // The consent sentence as the form shows it (HTML with its one link).
  static QString souhlas();

 private:
  void obnov();
  void zamer();

  std::shared_ptr<PrihlaseniData> data_;
  Vzhled vzhled_;
  PrihlaseniData::Krok ukazanyKrok_;
  QStackedLayout* kroky_ = nullptr;
  QWidget* krokEmail_ = nullptr;
  QWidget* krokKod_ = nullptr;
  QWidget* krokCRM_ = nullptr;
  QLineEdit* email_ = nullptr;
  QLineEdit* pozvanka_ = nullptr;
  QPushButton* pokracovat_ = nullptr;
  QPushButton* mamPozvanku_ = nullptr;
  QLabel* adresa_ = nullptr;
  KodovaPole* kod_ = nullptr;
  QLineEdit* kodCRM_ = nullptr;
  QPushButton* prihlasit_ = nullptr;
  QLabel* chyba_ = nullptr;
};

}  // namespace tyrka
