#include "shell/ui/PanelBokem.h"

#include "platform/ui/PlovouciPanel.h"
#include "shell/GeometrieListy.h"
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
  move(doQt({pocatek.x, pocatek.y, static_cast<double>(width()), static_cast<double>(height())}, prevod).topLeft());
  show();
  raise();
}

void PanelBokem::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const double o = vzhled_.tloustkaOkraje / 2;
  QPainterPath tvar;
  tvar.addRoundedRect(QRectF(rect()).adjusted(o, o, -o, -o), vzhled_.polomer, vzhled_.polomer);
  p.fillPath(tvar, vzhled_.pozadi);
  p.strokePath(tvar, QPen(vzhled_.okraj, vzhled_.tloustkaOkraje));
}

}  // namespace tyrka
