/*
 * Paints the bar and moves its window while the mouse drags it. The setters store a state and
 * repaint; kresba() turns the states into one shape with its colours, which paintEvent() and
 * obrys() both use so that the drawing and the outline agree. Mouse input, from the bar itself or
 * passed on by its buttons, goes through stiskMysi(), tahMysi() and uvolneniMysi() in that order,
 * with the drag's state held in tazeni_.
 */
#include "shell/ui/Tyrka.h"

#include "ui-kit/BarvyListy.h"
#include "shell/ui/ObrazovkyQt.h"

#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace tyrka {

Tyrka::Tyrka(QWidget* rodic) : QWidget(rodic) {
  resize(56, 160);
  setAttribute(Qt::WA_Hover);
}

void Tyrka::nastavSbalenou(bool v) {
  sbalena_ = v;
  update();
}
void Tyrka::nastavNahrava(bool v) {
  nahrava_ = v;
  update();
}
void Tyrka::nastavVodorovne(bool v) {
  vodorovne_ = v;
  update();
}
void Tyrka::nastavCernobilou(bool v) {
  cernobila_ = v;
  update();
}
void Tyrka::nastavZive(bool v) {
  zive_ = v;
  update();
  setToolTip(v ? QStringLiteral("Živě: vedení vidí přepis") : QString());
}

void Tyrka::nastavNepruhlednou(bool v) {
  nepruhledna_ = v;
  update();
}

namespace {

// What the bar draws in its look: a rounded rectangle, its fill and its outline.
struct Kresba {
  QRectF ramec;
  double polomer;
  QColor vypln, obrys;
  double cara;
};

// The collapsed look is tested first, then the black-and-white one, whose colours leave nahrava
// out. In the other two looks recording shows in the outline: red when collapsed, green otherwise.
Kresba kresba(const QRectF& meze, bool sbalena, bool vodorovne, bool cernobila, bool nahrava) {
  const double w = meze.width(), h = meze.height();
  if (sbalena) {
    const QSizeF pilulka = vodorovne ? QSizeF(34, 10) : QSizeF(10, 34);
    QRectF r(QPointF(0, 0), pilulka);
    r.moveCenter(meze.center());
    // In an upright view of 56 × 160 the pill is 10 × 34 around (28, 80). The inset leaves 8 × 32,
    // so the radius 4 makes its ends half circles.
    return {r.adjusted(1, 1, -1, -1), 4, barvy::seda(0, 0.35), nahrava ? barvy::cervena() : barvy::seda(1, 0.6), 1.5};
  }
  if (cernobila)
    return {meze.adjusted(0.5, 0.5, -0.5, -0.5), std::min(w, h) / 2 - 0.5, barvy::srgb(0.102, 0.102, 0.102),
            barvy::seda(0.36), 1};
  // At 56 × 160 the shape is 53 wide with radius 28 - 1.5 = 26.5, again half circles at the ends.
  // The inset of 1.5 leaves room for the recording outline, which reaches 1 beyond the shape.
  return {meze.adjusted(1.5, 1.5, -1.5, -1.5), std::min(w, h) / 2 - 1.5, barvy::seda(0.08, 0.92),
          nahrava ? barvy::zelena() : barvy::seda(1, 0.14), nahrava ? 2.0 : 1.0};
}

}  // namespace

QPainterPath Tyrka::obrys() const {
  const Kresba k = kresba(rect(), sbalena_, vodorovne_, cernobila_, nahrava_);
  // The outline's outer edge: the stroke reaches half its width beyond the shape.
  const double o = k.cara / 2;
  QPainterPath tvar;
  // The radius grows with the frame to keep the curves parallel: while recording at 56 × 160, the
  // inset goes from 1.5 to 0.5 and the radius from 26.5 to 27.5.
  tvar.addRoundedRect(k.ramec.adjusted(-o, -o, o, o), k.polomer + o, k.polomer + o);
  return tvar;
}

void Tyrka::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  Kresba k = kresba(rect(), sbalena_, vodorovne_, cernobila_, nahrava_);
  if (nepruhledna_) {
    // Everything the window shows is covered: the fill first over the whole view (the window is cut to the
    // outline), then the outline in the colour it has over that fill.
    k.vypln = barvy::nad(k.vypln, Qt::black);
    k.obrys = barvy::nad(k.obrys, k.vypln);
    p.fillRect(rect(), k.vypln);
  }
  QPainterPath tvar;
  tvar.addRoundedRect(k.ramec, k.polomer, k.polomer);
  p.fillPath(tvar, k.vypln);
  p.strokePath(tvar, QPen(k.obrys, k.cara));
}

void Tyrka::enterEvent(QEnterEvent*) {
  if (najeti) najeti(true);
}

void Tyrka::leaveEvent(QEvent*) {
  if (najeti) najeti(false);
}

void Tyrka::stiskMysi(QPointF globalne) {
  const PrevodOsy prevod = prevodObrazovky();
  // The window's origin is handed over with the pointer's position, both in bottom-up coordinates,
  // as the start of the drag.
  tazeni_.stisk(zQt(globalne, prevod), window() ? zQt(window()->geometry(), prevod).pocatek() : Bod{});
}

void Tyrka::tahMysi(QPointF globalne) {
  QWidget* okno = window();
  if (!okno || !okno->isWindow()) return;
  const PrevodOsy prevod = prevodObrazovky();
  // The screens are read anew on each move, so a change of screens during a drag is taken in.
  const auto obrazovky = obrazovkyListy();
  const auto pocatek = tazeni_.posun(zQt(globalne, prevod), {static_cast<double>(okno->width()),
                                                             static_cast<double>(okno->height())},
                                     obrazovky.obrazovky, obrazovky.hlavni);
  // Without a new origin the window stays where it is.
  if (!pocatek) return;
  okno->move(doQt({pocatek->x, pocatek->y, static_cast<double>(okno->width()), static_cast<double>(okno->height())},
                  prevod)
                 .topLeft());
}

void Tyrka::uvolneniMysi() {
  // uvolni() has to stand first in the condition: the other way round, a bar without a callback
  // would skip it and the drag would not be released.
  if (tazeni_.uvolni() && konecTazeni) konecTazeni();
}

void Tyrka::mousePressEvent(QMouseEvent* u) {
  if (u->button() == Qt::RightButton) {
    if (!menuProvider) return;
    // Ownership leaves the smart pointer here because popup() returns at once, and a local owner
    // would destroy the menu while it is open. WA_DeleteOnClose frees it after closing.
    QMenu* menu = menuProvider().release();
    if (!menu) return;
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(u->globalPosition().toPoint());
    return;
  }
  if (u->button() == Qt::LeftButton) stiskMysi(u->globalPosition());
}

void Tyrka::mouseMoveEvent(QMouseEvent* u) {
  if (u->buttons() & Qt::LeftButton) tahMysi(u->globalPosition());
}

void Tyrka::mouseReleaseEvent(QMouseEvent* u) {
  if (u->button() == Qt::LeftButton) uvolneniMysi();
}

}  // namespace tyrka
