#include "ui-kit/DilySeznamu.h"

#include <QHBoxLayout>

namespace tyrka::nastaveni {

QString q(const std::string& t) { return QString::fromStdString(t); }

QColor barva(const DvojiBarva& b, Vzhled v) { return QColor::fromRgb(b.pro(v)); }

QFont pismo(double pt, QFont::Weight vaha) {
  QFont f;
  // The style kit's sizes are points of the window, one device-independent pixel each.
  f.setPixelSize(static_cast<int>(pt + 0.5));
  f.setWeight(vaha);
  return f;
}

QLabel* text(const QString& obsah, double pt, const DvojiBarva& b, Vzhled v, QFont::Weight vaha) {
  auto* l = new QLabel(obsah);
  l->setFont(pismo(pt, vaha));
  QPalette p = l->palette();
  p.setColor(QPalette::WindowText, barva(b, v));
  l->setPalette(p);
  l->setTextFormat(Qt::PlainText);
  return l;
}

QWidget* radek(QWidget* titulek, QWidget* ovladac, int vyska) {
  auto* w = new QWidget;
  w->setMinimumHeight(vyska);
  auto* r = new QHBoxLayout(w);
  r->setContentsMargins(0, 0, 0, 0);
  r->setSpacing(12);
  if (titulek) r->addWidget(titulek);
  r->addStretch(1);
  if (ovladac) r->addWidget(ovladac, 0, Qt::AlignVCenter);
  return w;
}

QWidget* radek(const QString& titulek, QWidget* ovladac, Vzhled v, int vyska) {
  return radek(text(titulek, 13, Styl::text, v), ovladac, vyska);
}

QWidget* cara(Vzhled v) {
  auto* c = new QWidget;
  c->setFixedHeight(1);
  c->setAutoFillBackground(true);
  QPalette p = c->palette();
  p.setColor(QPalette::Window, barva(Styl::okrajKarty, v));
  c->setPalette(p);
  return c;
}

QPushButton* textoveTlacitko(const QString& popis, Vzhled v) {
  auto* t = new QPushButton(popis);
  t->setFlat(true);
  t->setCursor(Qt::PointingHandCursor);
  t->setFont(pismo(12));
  t->setStyleSheet("QPushButton { border: none; background: transparent; padding: 0; color: " +
                   barva(Styl::vedlejsi, v).name() + "; } QPushButton:disabled { color: " +
                   barva(Styl::okrajKarty, v).name() + "; }");
  return t;
}

}  // namespace tyrka::nastaveni
