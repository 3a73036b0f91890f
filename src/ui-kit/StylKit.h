#pragma once
// The style kit's widgets for the program's windows: a button (TlacitkoStyl), a capsule-shaped segmented selector
// (Kapsle) and a capsule switch (Prepinac), all in the neutral greys of Styl. Each draws in an explicit
// appearance, taken from the desktop at creation; nastavVzhled() switches it and redraws, without rebuilding
// anything. Main thread only.

#include "ui-kit/Styl.h"

#include <QAbstractButton>
#include <QPushButton>
#include <QStringList>
#include <QWidget>

#include <optional>

class QVariantAnimation;

namespace tyrka {

// The desktop's appearance now (its colour-scheme preference, else the palette).
Vzhled vzhledPlochy();

// A button: 32 pt high, 14 pt of space on each side of its one-line label (a 32 × 32 square for an icon button),
// corner radius 10, a primary fill for the main action, the ordinary fill otherwise; 0.7 opacity while pressed,
// 0.4 while disabled.
class TlacitkoStyl final : public QPushButton {
  Q_OBJECT

 public:
  explicit TlacitkoStyl(const QString& text, QWidget* rodic = nullptr);

  bool hlavni = false;   // primary button
  bool ikona = false;    // square icon button
  bool tlumene = false;  // muted text
  QString symbol;        // a symbol (Ikony.h) drawn at 14 pt instead of the text, for an icon button
  Vzhled vzhled() const { return vzhled_; }
  void nastavVzhled(Vzhled v);

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintEvent(QPaintEvent* udalost) override;

 private:
  Vzhled vzhled_;
};

// A row of segments 4 pt apart; the chosen one sits in a filled capsule. A choice outside the range shows no
// chosen segment. A click on a segment chooses it.
class Kapsle final : public QWidget {
  Q_OBJECT

 public:
  explicit Kapsle(QStringList polozky, QWidget* rodic = nullptr);

  const QStringList& polozky() const { return polozky_; }
  int vyber() const { return vyber_; }
  void nastavVyber(int index);
  Vzhled vzhled() const { return vzhled_; }
  void nastavVzhled(Vzhled v);

  // Where segment `index` lies (widget coordinates).
  QRect segment(int index) const;
  QSize sizeHint() const override;

 signals:
  void vyberZmenen(int index);

 protected:
  void paintEvent(QPaintEvent* udalost) override;
  void mouseReleaseEvent(QMouseEvent* udalost) override;

 private:
  QFont pismo(bool zvoleny) const;

  QStringList polozky_;
  int vyber_ = 0;
  Vzhled vzhled_;
};

// A 38 × 22 capsule switch; its knob moves to the trailing end when on (0.15 s). One accessible element that
// tells "zapnuto" or "vypnuto".
class Prepinac final : public QAbstractButton {
  Q_OBJECT

 public:
  explicit Prepinac(QWidget* rodic = nullptr);

  Vzhled vzhled() const { return vzhled_; }
  void nastavVzhled(Vzhled v);
  // The knob's frame now (widget coordinates).
  QRectF knofik() const;

  QSize sizeHint() const override { return {38, 22}; }

 protected:
  void paintEvent(QPaintEvent* udalost) override;

 private:
  void poZmene(bool zapnuto);

  Vzhled vzhled_;
  double poloha_ = 0;  // 0 leading, 1 trailing
  QVariantAnimation* animace_;
};

}  // namespace tyrka
