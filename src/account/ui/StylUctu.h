#pragma once
// What the sign-in form and the wizard draw with: colours and fonts in an explicit appearance, the filled
// buttons (the form's 36 pt one and the wizard's large 44 pt one), link-like buttons and the rounded text
// field. Main thread only.

#include <QColor>
#include <QFont>
#include <QPushButton>
#include <QString>

#include "ui-kit/Styl.h"

class QLineEdit;
class QWidget;

namespace tyrka::stylUctu {

inline QColor barva(DvojiBarva b, Vzhled v) { return QColor::fromRgb(b.pro(v)); }
// The system font at a size in points (pixels at scale 1) and weight.
QFont pismo(int velikost_pt, QFont::Weight vaha = QFont::Normal);

// A button filled with the primary colour: `vyska` high, corner radius `polomer`, its label at `velikost_pt`
// in `vaha`; 0.7 while pressed, 0.4 while disabled.
class PlneTlacitko final : public QPushButton {
  Q_OBJECT

 public:
  PlneTlacitko(const QString& text, Vzhled v, int vyska, double polomer, int velikost_pt, QFont::Weight vaha,
               QWidget* rodic = nullptr);
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* udalost) override;

 private:
  Vzhled vzhled_;
  double polomer_;
};

// A plain button showing only its title, 12 pt, in the secondary colour (or `barva`).
class Odkaz final : public QPushButton {
  Q_OBJECT

 public:
  Odkaz(const QString& text, Vzhled v, QWidget* rodic = nullptr, int velikost_pt = 12);
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* udalost) override;

 private:
  Vzhled vzhled_;
};

// A text field without a frame of its own: 36 pt high, 12 pt inside at the sides, on the input surface with
// 10 pt corners, 13 pt text.
QLineEdit* pole(const QString& zastupny, Vzhled v, QWidget* rodic);

}  // namespace tyrka::stylUctu
