/*
 * Copies a menu's actions into plain items at construction and paints them later without touching
 * the menu. The constructor and paintEvent() use the same row heights, so the widget's height fits
 * what is drawn; a change to one must be made in the other.
 */
#include "platform/ui/MenuNahled.h"

#include <QAction>
#include <QApplication>
#include <QFontMetricsF>
#include <QKeySequence>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>

namespace tyrka::ui {

namespace {

constexpr int kSirka = 250;
constexpr int kRadek = 22;
constexpr int kOddelovac = 11;

QColor seda(double bila) { return QColor::fromRgbF(static_cast<float>(bila), static_cast<float>(bila), static_cast<float>(bila)); }

// "&Soubor" → "Soubor", "A && B" → "A & B".
QString bezAkceleratoru(QString text) {
  // Doubled ampersands are parked as \x01 first, or the removal would take them too: "A && B"
  // becomes "A \x01 B", then "A & B".
  text.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
  text.remove(QLatin1Char('&'));
  text.replace(QLatin1Char('\x01'), QLatin1Char('&'));
  return text;
}

QFont pismoMenu() {
  QFont f = QApplication::font("QMenu");
  f.setPixelSize(13);
  return f;
}

}  // namespace

// Takes the first chord of a multi-chord shortcut and masks its modifiers, so Ctrl+Alt+Q reads
// "Ctrl+Q".
QString MenuNahled::textZkratky(const QKeySequence& zkratka) {
  if (zkratka.isEmpty()) return {};
  const QKeyCombination k = zkratka[0];
  // The key names of this system ("Ctrl+Shift+Q"), as the real menu shows them.
  const Qt::KeyboardModifiers modifikatory = k.keyboardModifiers() & (Qt::ControlModifier | Qt::ShiftModifier);
  return QKeySequence(QKeyCombination(modifikatory, k.key())).toString(QKeySequence::PortableText);
}

MenuNahled::MenuNahled(const QMenu& menu, QWidget* rodic) : QWidget(rodic) {
  // 5 points of margin above and 5 below the rows. Three items and one separator give 10 + 66 + 11
  // = 87.
  int vyska = 10;
  for (QAction* a : menu.actions()) {
    Polozka p;
    if (a->isSeparator()) {
      p.oddelovac = true;
      vyska += kOddelovac;
    } else {
      p.titulek = bezAkceleratoru(a->text());
      p.vpravo = a->menu() ? QStringLiteral("›") : textZkratky(a->shortcut());
      vyska += kRadek;
    }
    polozky_.push_back(std::move(p));
  }
  resize(kSirka, vyska);
}

void MenuNahled::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  // The half-point inset centres the 1-wide outline on whole pixels and keeps it inside the
  // widget.
  const QRectF meze = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  QPainterPath tvar;
  tvar.addRoundedRect(meze, 8, 8);
  p.fillPath(tvar, seda(0.17));
  p.setPen(QPen(seda(0.32), 1));
  p.drawPath(tvar);

  const QFont pismo = pismoMenu();
  p.setFont(pismo);
  const QFontMetricsF miry(pismo);
  double y = 5;
  for (const Polozka& polozka : polozky_) {
    if (polozka.oddelovac) {
      // The line sits in the middle of its 11 points, with 5 above and 5 below.
      p.fillRect(QRectF(12, y + 5, width() - 24, 1), seda(0.32));
      y += kOddelovac;
      continue;
    }
    p.setPen(seda(0.93));
    p.drawText(QRectF(20, y + 3, width() - 20, kRadek), Qt::AlignLeft | Qt::AlignTop, polozka.titulek);
    if (!polozka.vpravo.isEmpty()) {
      const double sirka = miry.horizontalAdvance(polozka.vpravo);
      p.setPen(seda(0.55));
      // Right-aligned by measured width: a text 40 wide in a 250-wide panel starts at 194 and ends
      // 16 before the edge. The extra point leaves room for rounding.
      p.drawText(QRectF(width() - 16 - sirka, y + 3, sirka + 1, kRadek), Qt::AlignLeft | Qt::AlignTop, polozka.vpravo);
    }
    y += kRadek;
  }
}

}  // namespace tyrka::ui
