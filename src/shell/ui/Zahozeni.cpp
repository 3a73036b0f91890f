/*
 * Builds two small panels beside the bar, each a label with flat buttons, and passes their clicks
 * on through callbacks. Showing a panel keeps a fixed order: the texts are in place, the widgets
 * are measured, a layout function turns the sizes into rectangles, the panel takes the resulting
 * size, its children are placed, and only then does the base class put it beside the bar.
 * Measuring before a text is set would lay the panel out for the previous message.
 */
#include "shell/ui/Zahozeni.h"

#include "shell/GeometrieListy.h"
#include "ui-kit/BarvyListy.h"
#include "shell/ui/ObrazovkyQt.h"

#include <QLabel>
#include <QPushButton>

namespace tyrka {

namespace {

QLabel* popisek(QWidget* rodic, const QString& text) {
  auto* l = new QLabel(text, rodic);
  QFont f = l->font();
  f.setPixelSize(14);
  f.setWeight(QFont::Medium);
  l->setFont(f);
  l->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
  return l;
}

// A rounded push button: 13 px semibold on a grey (or the given) fill.
QPushButton* tlacitko(QWidget* rodic, const QString& text, const QString& pozadi = QStringLiteral("#5a5a5a")) {
  auto* b = new QPushButton(text, rodic);
  QFont f = b->font();
  f.setPixelSize(13);
  f.setWeight(QFont::DemiBold);
  b->setFont(f);
  // With NoFocus a click does not move the keyboard focus to the button.
  b->setFocusPolicy(Qt::NoFocus);
  b->setStyleSheet(QStringLiteral("QPushButton { color: white; background: %1; border: none; border-radius: 6px;"
                                  " padding: 3px 10px; } QPushButton:pressed { background: #777777; }")
                       .arg(pozadi));
  return b;
}

// The conversion needs the panel's height, so the caller passes the height from the same layout
// result as the rectangle.
void umisti(QWidget* w, const Obdelnik& r, double vyska) { w->setGeometry(doQt(r, PrevodOsy{vyska})); }

// Measures by really resizing the widget to its size hint, so the font and text must be set first;
// umisti() later overwrites that size.
Velikost velikost(QWidget* w) {
  w->adjustSize();
  return {static_cast<double>(w->width()), static_cast<double>(w->height())};
}

}  // namespace

Zahozeni::Zahozeni()
    : PanelBokem({barvy::seda(0.06, 0.96), 22, barvy::seda(1, 0.18), 1, false}, QSize(300, 44)),
      text_(popisek(this, {})),
      tl_(tlacitko(this, QStringLiteral("Ponechat"))),
      tl2_(tlacitko(this, {})) {
  // The callback is looked up at click time, so it may be set or replaced after construction;
  // while it is empty a click does nothing.
  connect(tl_, &QPushButton::clicked, this, [this] {
    if (ponechat) ponechat();
  });
  connect(tl2_, &QPushButton::clicked, this, [this] {
    if (druha) druha();
  });
}

void Zahozeni::ukaz(const QString& text, const std::optional<QString>& tl, const std::optional<QString>& tl2,
                    const QRect& lista, Hrana hrana) {
  text_->setText(text);
  if (tl) tl_->setText(*tl);
  if (tl2) tl2_->setText(*tl2);
  tl_->setVisible(tl.has_value());
  tl2_->setVisible(tl2.has_value());
  // A button without a title is passed as no size at all, since its hidden widget still holds an
  // earlier title that would otherwise take up room.
  const auto r = rozlozZpravu(velikost(text_), tl ? std::optional(velikost(tl_)) : std::nullopt,
                              tl2 ? std::optional(velikost(tl2_)) : std::nullopt);
  resize(static_cast<int>(r.panel.sirka), static_cast<int>(r.panel.vyska));
  umisti(text_, r.text, r.panel.vyska);
  if (r.tl) umisti(tl_, *r.tl, r.panel.vyska);
  if (r.tl2) umisti(tl2_, *r.tl2, r.panel.vyska);
  ukazVedle(lista, lista, hrana);
}

Nabidka::Nabidka()
    : PanelBokem({barvy::seda(0.06, 0.96), 22, barvy::zelena(), 1.5, false}, QSize(300, 44)),
      text_(popisek(this, QStringLiteral("Začala schůzka. Nahrát?"))),
      tlNahrat_(tlacitko(this, QStringLiteral("Nahrát"), QStringLiteral("#ff453a"))),
      tlZavrit_(new QPushButton(QStringLiteral("✕"), this)) {
  tlZavrit_->setFocusPolicy(Qt::NoFocus);
  tlZavrit_->setStyleSheet(QStringLiteral("QPushButton { color: rgba(255,255,255,153); background: transparent;"
                                          " border: none; }"));
  connect(tlNahrat_, &QPushButton::clicked, this, [this] {
    if (nahrat) nahrat();
  });
  connect(tlZavrit_, &QPushButton::clicked, this, [this] {
    if (zavrit) zavrit();
  });
}

void Nabidka::ukaz(const QRect& u, Hrana hrana) {
  // The closing button is not measured: its rectangle comes from the layout alone.
  const auto r = rozlozNabidku(velikost(text_), velikost(tlNahrat_));
  resize(static_cast<int>(r.panel.sirka), static_cast<int>(r.panel.vyska));
  umisti(text_, r.text, r.panel.vyska);
  umisti(tlNahrat_, r.nahrat, r.panel.vyska);
  umisti(tlZavrit_, r.zavrit, r.panel.vyska);
  ukazVedle(u, u, hrana);
}

}  // namespace tyrka
