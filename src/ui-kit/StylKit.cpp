#include "ui-kit/StylKit.h"

#include "platform/ui/VzhledPlochy.h"
#include "ui-kit/BarvyListy.h"
#include "ui-kit/Ikony.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

namespace tyrka {

namespace {

QColor c(DvojiBarva b, Vzhled v) { return barvy::barva(b, v); }

}  // namespace

Vzhled vzhledPlochy() { return ui::plochaChceTmavy() ? Vzhled::tmavy : Vzhled::svetly; }

// ---- TlacitkoStyl ---------------------------------------------------------------------------------------

TlacitkoStyl::TlacitkoStyl(const QString& text, QWidget* rodic) : QPushButton(text, rodic), vzhled_(vzhledPlochy()) {
  setFocusPolicy(Qt::NoFocus);
}

void TlacitkoStyl::nastavVzhled(Vzhled v) {
  vzhled_ = v;
  update();
}

QSize TlacitkoStyl::sizeHint() const {
  if (ikona) return {32, 32};
  QFont f = font();
  f.setPixelSize(13);
  f.setWeight(hlavni ? QFont::Medium : QFont::Normal);
  return {QFontMetrics(f).horizontalAdvance(text()) + 28, 32};
}

void TlacitkoStyl::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setOpacity(!isEnabled() ? 0.4 : isDown() ? 0.7 : 1.0);
  QPainterPath tvar;
  tvar.addRoundedRect(QRectF(rect()), 10, 10);
  p.fillPath(tvar, c(hlavni ? Styl::hlavni : Styl::tlacitko, vzhled_));
  QFont f = font();
  f.setPixelSize(13);
  f.setWeight(hlavni ? QFont::Medium : QFont::Normal);
  p.setFont(f);
  const QColor barvaTextu = c(hlavni ? Styl::hlavniText : tlumene ? Styl::vedlejsi : Styl::text, vzhled_);
  if (!symbol.isEmpty()) {
    kresliSymbol(p, symbol, QRectF(rect()), 14, VahaSymbolu::stredni, barvaTextu);
    return;
  }
  p.setPen(barvaTextu);
  p.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, text());
}

// ---- Kapsle ---------------------------------------------------------------------------------------------

Kapsle::Kapsle(QStringList polozky, QWidget* rodic)
    : QWidget(rodic), polozky_(std::move(polozky)), vzhled_(vzhledPlochy()) {
  resize(sizeHint());
}

void Kapsle::nastavVyber(int index) {
  if (index == vyber_) return;
  vyber_ = index;
  update();
  emit vyberZmenen(index);
}

void Kapsle::nastavVzhled(Vzhled v) {
  vzhled_ = v;
  update();
}

QFont Kapsle::pismo(bool zvoleny) const {
  QFont f = font();
  f.setPixelSize(12);
  f.setWeight(zvoleny ? QFont::Medium : QFont::Normal);
  return f;
}

QRect Kapsle::segment(int index) const {
  int x = 0;
  const int y = (height() - 26) / 2;
  for (int i = 0; i < polozky_.size(); ++i) {
    const int sirka = QFontMetrics(pismo(i == vyber_)).horizontalAdvance(polozky_[i]) + 22;
    if (i == index) return {x, y, sirka, 26};
    x += sirka + 4;
  }
  return {};
}

QSize Kapsle::sizeHint() const {
  if (polozky_.isEmpty()) return {0, 26};
  const QRect posledni = segment(static_cast<int>(polozky_.size()) - 1);
  return {posledni.right() + 1, 26};
}

void Kapsle::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  for (int i = 0; i < polozky_.size(); ++i) {
    const QRect r = segment(i);
    const bool zvoleny = i == vyber_;
    if (zvoleny) {
      QPainterPath kapsle;
      kapsle.addRoundedRect(QRectF(r), 13, 13);
      p.fillPath(kapsle, c(Styl::hlavni, vzhled_));
    }
    p.setFont(pismo(zvoleny));
    p.setPen(c(zvoleny ? Styl::hlavniText : Styl::vedlejsi, vzhled_));
    p.drawText(r, Qt::AlignCenter | Qt::TextSingleLine, polozky_[i]);
  }
}

void Kapsle::mouseReleaseEvent(QMouseEvent* u) {
  if (u->button() != Qt::LeftButton) return;
  for (int i = 0; i < polozky_.size(); ++i)
    if (segment(i).contains(u->position().toPoint())) {
      nastavVyber(i);
      return;
    }
}

// ---- Prepinac -------------------------------------------------------------------------------------------

Prepinac::Prepinac(QWidget* rodic) : QAbstractButton(rodic), vzhled_(vzhledPlochy()), animace_(new QVariantAnimation(this)) {
  setCheckable(true);
  setFocusPolicy(Qt::NoFocus);
  resize(38, 22);
  animace_->setDuration(150);
  animace_->setEasingCurve(QEasingCurve::OutQuad);
  connect(animace_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
    poloha_ = v.toDouble();
    update();
  });
  connect(this, &QAbstractButton::toggled, this, &Prepinac::poZmene);
  setAccessibleDescription(QStringLiteral("vypnuto"));
}

void Prepinac::nastavVzhled(Vzhled v) {
  vzhled_ = v;
  update();
}

void Prepinac::poZmene(bool zapnuto) {
  setAccessibleDescription(zapnuto ? QStringLiteral("zapnuto") : QStringLiteral("vypnuto"));
  animace_->stop();
  animace_->setStartValue(poloha_);
  animace_->setEndValue(zapnuto ? 1.0 : 0.0);
  animace_->start();
}

QRectF Prepinac::knofik() const {
  const QRectF kapsle((width() - 38) / 2.0, (height() - 22) / 2.0, 38, 22);
  const double prumer = 22 - 6;
  const double x = kapsle.left() + 3 + poloha_ * (38 - 6 - prumer);
  return {x, kapsle.top() + 3, prumer, prumer};
}

void Prepinac::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const bool zapnuto = isChecked();
  const QRectF kapsle((width() - 38) / 2.0, (height() - 22) / 2.0, 38, 22);
  QPainterPath tvar;
  tvar.addRoundedRect(kapsle.adjusted(0.5, 0.5, -0.5, -0.5), 10.5, 10.5);
  p.fillPath(tvar, c(zapnuto ? Styl::hlavni : Styl::tlacitko, vzhled_));
  if (!zapnuto) p.strokePath(tvar, QPen(c(Styl::okrajKarty, vzhled_), 1));
  p.setPen(Qt::NoPen);
  p.setBrush(c(zapnuto ? Styl::hlavniText : Styl::vedlejsi, vzhled_));
  p.drawEllipse(knofik());
}

}  // namespace tyrka
