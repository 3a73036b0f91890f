/*
 * Sets up the fonts, buttons and text field in a given appearance. Both button classes take text,
 * font and clicks from QPushButton but paint themselves without calling its paintEvent(), so the
 * platform style draws nothing. The appearance is fixed at construction; another one needs new
 * widgets.
 */
#include "account/ui/StylUctu.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>

namespace tyrka::stylUctu {

// Sets pixels rather than points, so the screen's DPI setting does not change the size. Needs the
// application object for the base font.
QFont pismo(int velikost_pt, QFont::Weight vaha) {
  QFont f = QGuiApplication::font();
  f.setPixelSize(velikost_pt);
  f.setWeight(vaha);
  return f;
}

PlneTlacitko::PlneTlacitko(const QString& text, Vzhled v, int vyska, double polomer, int velikost_pt,
                           QFont::Weight vaha, QWidget* rodic)
    : QPushButton(text, rodic), vzhled_(v), polomer_(polomer) {
  setFont(pismo(velikost_pt, vaha));
  setFixedHeight(vyska);
  setCursor(Qt::PointingHandCursor);
  setFlat(true);
}

// Leaves 14 px on each side of the label: a 60 px text asks for 88 px.
QSize PlneTlacitko::sizeHint() const { return {QFontMetrics(font()).horizontalAdvance(text()) + 28, height()}; }

void PlneTlacitko::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  // Set on the painter, so fill and label fade together; disabled wins over pressed.
  p.setOpacity(!isEnabled() ? 0.4 : isDown() ? 0.7 : 1.0);
  QPainterPath tvar;
  tvar.addRoundedRect(QRectF(rect()), polomer_, polomer_);
  p.fillPath(tvar, barva(Styl::hlavni, vzhled_));
  p.setPen(barva(Styl::hlavniText, vzhled_));
  p.setFont(font());
  p.drawText(rect(), Qt::AlignCenter, text());
}

Odkaz::Odkaz(const QString& text, Vzhled v, QWidget* rodic, int velikost_pt) : QPushButton(text, rodic), vzhled_(v) {
  setFont(pismo(velikost_pt));
  setCursor(Qt::PointingHandCursor);
  setFlat(true);
  // A click leaves the keyboard focus where it was, for instance in a text field.
  setFocusPolicy(Qt::NoFocus);
}

QSize Odkaz::sizeHint() const {
  const QFontMetrics m(font());
  return {m.horizontalAdvance(text()) + 4, m.height() + 4};
}

void Odkaz::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setOpacity(isDown() ? 0.7 : 1.0);
  p.setPen(barva(Styl::vedlejsi, vzhled_));
  p.setFont(font());
  p.drawText(rect(), Qt::AlignCenter, text());
}

QLineEdit* pole(const QString& zastupny, Vzhled v, QWidget* rodic) {
  auto* p = new QLineEdit(rodic);
  p->setPlaceholderText(zastupny);
  p->setFont(pismo(13));
  p->setFixedHeight(36);
  p->setFrame(false);
  p->setStyleSheet(QStringLiteral("QLineEdit { background: %1; color: %2; border: none; border-radius: 10px; "
                                  "padding: 0 12px; }")
                       .arg(barva(Styl::plocha, v).name(), barva(Styl::text, v).name()));
  // The style sheet colours only typed text; the placeholder gets its colour through the palette.
  QPalette pal = p->palette();
  pal.setColor(QPalette::PlaceholderText, barva(Styl::vedlejsi, v));
  p->setPalette(pal);
  return p;
}

}  // namespace tyrka::stylUctu
