/*
 * Draws one round button and turns mouse input into a drag of the parent bar or a click. Press,
 * move and release are passed on to the Tyrka parent, while the button keeps its own press point
 * to decide at release whether akce runs. The look comes from the public flags, tested in a fixed
 * order in paintEvent(); setting a flag directly does not repaint, so the caller has to call
 * update().
 */
#include "shell/ui/Tlacitko.h"

#include "ui-kit/BarvyListy.h"
#include "ui-kit/Ikony.h"
#include "shell/ui/ObrazovkyQt.h"
#include "shell/ui/Tyrka.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace tyrka {

Tlacitko::Tlacitko(QString s, QWidget* rodic) : QWidget(rodic), symbol(std::move(s)) {
  resize(44, 44);
  setAttribute(Qt::WA_Hover);
}

// Null when the parent is not a Tyrka. The callers check for it, and the button can then still be
// clicked but drags nothing.
Tyrka* Tlacitko::lista() const { return qobject_cast<Tyrka*>(parentWidget()); }

void Tlacitko::nastavMys(bool nad) {
  if (nad == mys_) return;
  mys_ = nad;
  update();
  if (najeti) najeti(nad);
}

void Tlacitko::enterEvent(QEnterEvent*) { nastavMys(true); }
void Tlacitko::leaveEvent(QEvent*) { nastavMys(false); }

void Tlacitko::mousePressEvent(QMouseEvent* u) {
  if (u->button() != Qt::LeftButton) {
    u->ignore();  // a right click reaches the bar and its menu
    return;
  }
  // Kept in global coordinates: the window follows the pointer during a drag, so a local point
  // would hide the distance moved.
  stisk_ = zQt(u->globalPosition(), prevodObrazovky());
  if (auto* t = lista()) t->stiskMysi(u->globalPosition());
}

void Tlacitko::mouseMoveEvent(QMouseEvent* u) {
  if (auto* t = lista(); t && (u->buttons() & Qt::LeftButton)) t->tahMysi(u->globalPosition());
}

void Tlacitko::mouseReleaseEvent(QMouseEvent* u) {
  if (u->button() != Qt::LeftButton) return;
  // The bar first: this ends a drag and snaps the bar; only then is the click decided.
  if (auto* t = lista()) t->uvolneniMysi();
  // Both points come from the event itself, so a move of the window in the call above does not
  // change them.
  const bool plati = kliknutiPlati(stisk_, zQt(u->globalPosition(), prevodObrazovky()), rect().contains(u->position().toPoint()));
  stisk_.reset();
  if (plati && akce) akce();
}

void Tlacitko::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  // Sizes are fractions of the width, which suits a square widget: at 44 the inset 0.08 * w is
  // 3.52.
  const double w = width();
  const QRectF meze = rect();
  auto kruh = [&](double okraj, const QColor& vypln) {
    p.setPen(Qt::NoPen);
    p.setBrush(vypln);
    p.drawEllipse(meze.adjusted(okraj, okraj, -okraj, -okraj));
  };
  // Shapes given bottom-up (as the bar's rules are) are mirrored into the widget through the one conversion.
  const PrevodOsy pohled{static_cast<double>(height())};
  auto obdelnik = [&](double x, double y, double sirka, double vyska) {
    const Obdelnik r = pohled.prevod(Obdelnik{x, y, sirka, vyska});
    return QRectF(r.x, r.y, r.sirka, r.vyska);
  };

  if (pauza) {
    kruh(0.08 * w, barvy::seda(mys_ ? 0.44 : 0.34));
    p.setBrush(Qt::white);
    if (prehrat) {
      QPainterPath t;
      auto bod = [&](double x, double y) {
        const Bod b = pohled.prevod(Bod{x, y});
        return QPointF(b.x, b.y);
      };
      // At width 100 the corners are (41, 33), (41, 67) and (68, 50), a triangle pointing right.
      // It is symmetric about half the height, so mirroring a square widget leaves it unchanged.
      t.moveTo(bod(0.41 * w, 0.33 * w));
      t.lineTo(bod(0.41 * w, 0.67 * w));
      t.lineTo(bod(0.68 * w, 0.5 * w));
      t.closeSubpath();
      p.drawPath(t);
    } else {
      // At width 100 the two bars span 37 to 46 and 54 to 63, which centres the pair on 50.
      for (double x : {0.37 * w, 0.54 * w}) p.drawRoundedRect(obdelnik(x, 0.34 * w, 0.09 * w, 0.32 * w), 0.03 * w, 0.03 * w);
    }
    return;
  }
  if (stop) {
    const QColor krem = barvy::krem();
    // Under the pointer each channel goes 60 percent of the way to white: 0.5 becomes 0.5 + 0.5 *
    // 0.6 = 0.8.
    const double podil = mys_ ? 0.6 : 0.0;
    kruh(0.08 * w, QColor::fromRgbF(krem.redF() + (1 - krem.redF()) * podil, krem.greenF() + (1 - krem.greenF()) * podil,
                                    krem.blueF() + (1 - krem.blueF()) * podil));
    p.setBrush(barvy::seda(0.08));
    p.drawRoundedRect(meze.adjusted(0.36 * w, 0.36 * w, -0.36 * w, -0.36 * w), 0.06 * w, 0.06 * w);
    return;
  }
  // With both flags set, potvrdit decides the colours and the symbol.
  if (zrusit || potvrdit) {
    kruh(0.5, potvrdit ? barvy::seda(mys_ ? 1.0 : 0.92) : barvy::seda(mys_ ? 0.45 : 0.32));
    kresliSymbol(p, potvrdit ? QStringLiteral("checkmark") : QStringLiteral("xmark"), meze, 0.42 * w,
                 VahaSymbolu::tucna, potvrdit ? barvy::seda(0.1) : Qt::white);
    return;
  }
  kruh(1, aktivni ? barvy::cervena() : barvy::seda(mys_ ? 0.32 : 0.18));
  p.setPen(QPen(barvy::seda(1, 0.12), 1));
  p.setBrush(Qt::NoBrush);
  p.drawEllipse(meze.adjusted(1, 1, -1, -1));
  kresliSymbol(p, symbol, meze, 0.42 * w, VahaSymbolu::polotucna, Qt::white);
}

}  // namespace tyrka
