/*
 * Places, shapes and paints a floating panel beside the bar. ukazVedle() works out the position in
 * bottom-up coordinates, then chooses opaque or translucent drawing through nastavNepruhledny().
 * The flag set there decides both the window mask and the branch paintEvent() takes. The mask is
 * built from the current size, so a resize while opaque builds it again.
 */
#include "shell/ui/PanelBokem.h"

#include "platform/ui/PlovouciPanel.h"
#include "shell/GeometrieListy.h"
#include "ui-kit/BarvyListy.h"
#include "shell/ui/ObrazovkyQt.h"

#include <QPainter>
#include <QPainterPath>

namespace tyrka {

PanelBokem::PanelBokem(Vzhled vzhled, QSize velikost) : vzhled_(std::move(vzhled)) {
  if (vzhled_.pruchozi)
    ui::nastavPruchoziPanel(*this);
  else
    ui::nastavPlovouciPanel(*this);
  setAttribute(Qt::WA_TranslucentBackground);
  resize(velikost);
}

void PanelBokem::ukazVedle(const QRect& lista, const QRect& kotva, Hrana hrana) {
  const PrevodOsy prevod = prevodObrazovky();
  const Bod pocatek = umisteniBokem(hrana, zQt(lista, prevod), zQt(kotva, prevod),
                                    {static_cast<double>(width()), static_cast<double>(height())});
  // The whole rectangle is converted, not just its origin: mirroring the axis swaps the lower and
  // upper edges, so the top-left corner depends on the height.
  move(doQt({pocatek.x, pocatek.y, static_cast<double>(width()), static_cast<double>(height())}, prevod).topLeft());
  // Done before show(), so the first paint already has the right mask and colours.
  nastavNepruhledny(!ui::kompozitorBezi());
  show();
  raise();
}

QPainterPath PanelBokem::tvar() const {
  // A stroke is centred on its path, so an inset of half its width keeps it inside the widget: a
  // border of 1 insets by 0.5.
  const double o = vzhled_.tloustkaOkraje / 2;
  QPainterPath tvar;
  tvar.addRoundedRect(QRectF(rect()).adjusted(o, o, -o, -o), vzhled_.polomer, vzhled_.polomer);
  return tvar;
}

void PanelBokem::nastavNepruhledny(bool ano) {
  nepruhledny_ = ano;
  if (ano) {
    // The window itself takes the rounded shape: its corners are not there, so nothing stale shows in them.
    QPainterPath obrys;
    obrys.addRoundedRect(QRectF(rect()), vzhled_.polomer, vzhled_.polomer);
    setMask(QRegion(obrys.toFillPolygon().toPolygon()));
  } else {
    clearMask();
  }
  update();
}

void PanelBokem::resizeEvent(QResizeEvent*) {
  if (nepruhledny_) nastavNepruhledny(true);
}

void PanelBokem::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QPainterPath t = tvar();
  if (nepruhledny_) {
    // Every pixel of the shape opaque: the colours as they look over black.
    const QColor pozadi = barvy::nad(vzhled_.pozadi, Qt::black);
    p.fillRect(rect(), pozadi);
    // The border is blended over the background that is already opaque, so it comes out opaque
    // too.
    p.strokePath(t, QPen(barvy::nad(vzhled_.okraj, pozadi), vzhled_.tloustkaOkraje));
    return;
  }
  p.fillPath(t, vzhled_.pozadi);
  p.strokePath(t, QPen(vzhled_.okraj, vzhled_.tloustkaOkraje));
}

}  // namespace tyrka
