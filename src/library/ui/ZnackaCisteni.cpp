#include "library/ui/ZnackaCisteni.h"

#include <QPainter>
#include <QPainterPath>
#include <QTimer>

#include "ui-kit/StylKnihovny.h"
#include "ui-kit/Ikony.h"

namespace tyrka {

ZnackaCisteni::ZnackaCisteni(StavCisteni stav, Vzhled vzhled, QWidget* rodic)
    : QWidget(rodic), stav_(stav), vzhled_(vzhled), toceni_(new QTimer(this)) {
  setFixedSize(18, 18);
  toceni_->setInterval(80);
  connect(toceni_, &QTimer::timeout, this, [this] {
    krok_ = (krok_ + 1) % 12;
    update();
  });
  nastavStav(stav);
}

QString ZnackaCisteni::popis(StavCisteni stav) {
  switch (stav) {
    case StavCisteni::vycisteno:
      return QString::fromUtf8("Vyčištěný zvuk (bez ozvěny, šumu a ostrých výšek)");
    case StavCisteni::cisti:
      return QString::fromUtf8("Zvuk se čistí na pozadí, pak se přehrávání samo přepne");
    case StavCisteni::puvodni:
      break;
  }
  return QString::fromUtf8("Původní zvuk (starší nahrávka, čištění vypnuté nebo se nepovedlo)");
}

void ZnackaCisteni::nastavStav(StavCisteni stav) {
  stav_ = stav;
  setToolTip(popis(stav));
  if (stav == StavCisteni::cisti)
    toceni_->start();
  else
    toceni_->stop();
  update();
}

void ZnackaCisteni::nastavVzhled(Vzhled v) {
  vzhled_ = v;
  update();
}

void ZnackaCisteni::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(stylKnihovny::barva(Styl::plocha, vzhled_));
  p.drawEllipse(QRectF(0, 0, 18, 18));
  const QRectF r(0, 0, 18, 18);
  switch (stav_) {
    case StavCisteni::vycisteno:
      kresliSymbol(p, "checkmark.seal.fill", r, 13, VahaSymbolu::polotucna, stylKnihovny::barva(Styl::text, vzhled_));
      break;
    case StavCisteni::puvodni:
      kresliSymbol(p, "waveform", r, 9, VahaSymbolu::polotucna, stylKnihovny::barva(Styl::vedlejsi, vzhled_));
      break;
    case StavCisteni::cisti: {
      // The small turning indicator: twelve spokes, the leading one darkest.
      const QColor barva = stylKnihovny::barva(Styl::vedlejsi, vzhled_);
      p.translate(9, 9);
      for (int i = 0; i < 12; ++i) {
        QColor c = barva;
        c.setAlphaF(0.25 + 0.75 * ((i + 12 - krok_) % 12) / 11.0);
        QPen pero(c, 1.4, Qt::SolidLine, Qt::RoundCap);
        p.setPen(pero);
        p.drawLine(QPointF(0, -3), QPointF(0, -6));
        p.rotate(30);
      }
      break;
    }
  }
}

}  // namespace tyrka
