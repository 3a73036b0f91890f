#include "ui-kit/HorniTyrka.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include "ui-kit/BarvyListy.h"
#include "ui-kit/StylKit.h"

namespace tyrka {

HorniTyrka::HorniTyrka(std::function<void()> zpet, QWidget* stred, Vzhled v, QWidget* rodic) : QWidget(rodic) {
  // The back button at the leading edge; the content centred in the whole width (a space as wide as the button
  // balances it at the trailing edge).
  auto* r = new QHBoxLayout(this);
  r->setContentsMargins(12, 4, 12, 14);
  r->setSpacing(0);
  zpet_ = new TlacitkoStyl(QString(), this);
  zpet_->ikona = true;
  zpet_->symbol = QStringLiteral("chevron.left");
  zpet_->setToolTip(QStringLiteral("Zpět (Esc)"));
  zpet_->setAccessibleName(QStringLiteral("Zpět"));
  connect(zpet_, &QPushButton::clicked, this, [zpet = std::move(zpet)] {
    if (zpet) zpet();
  });
  r->addWidget(zpet_);
  r->addStretch(1);
  if (stred) {
    stred->setParent(this);
    r->addWidget(stred);
  }
  r->addStretch(1);
  r->addSpacing(zpet_->sizeHint().width());
  nastavVzhled(v);
}

void HorniTyrka::nastavVzhled(Vzhled v) { zpet_->nastavVzhled(v); }

class SekceKarta::Karta final : public QWidget {
 public:
  explicit Karta(Vzhled v, QWidget* rodic) : QWidget(rodic), vzhled_(v) {}
  void nastavVzhled(Vzhled v) {
    vzhled_ = v;
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath tvar;
    tvar.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 11.5, 11.5);
    p.fillPath(tvar, barvy::barva(Styl::karta, vzhled_));
    p.setPen(QPen(barvy::barva(Styl::okrajKarty, vzhled_), 1));
    p.drawPath(tvar);
  }

 private:
  Vzhled vzhled_;
};

SekceKarta::SekceKarta(const QString& nadpis, QWidget* obsah, Vzhled v, QWidget* rodic) : QWidget(rodic) {
  auto* sloupec = new QVBoxLayout(this);
  sloupec->setContentsMargins(0, 0, 0, 0);
  sloupec->setSpacing(8);
  nadpis_ = new QLabel(nadpis, this);
  QFont f = font();
  f.setPixelSize(12);
  f.setWeight(QFont::Medium);
  nadpis_->setFont(f);
  nadpis_->setContentsMargins(4, 0, 0, 0);
  sloupec->addWidget(nadpis_);
  karta_ = new Karta(v, this);
  auto* vnitrek = new QVBoxLayout(karta_);
  vnitrek->setContentsMargins(14, 0, 14, 0);
  vnitrek->setSpacing(0);
  if (obsah) {
    obsah->setParent(karta_);
    vnitrek->addWidget(obsah);
  }
  sloupec->addWidget(karta_);
  nastavVzhled(v);
}

void SekceKarta::nastavVzhled(Vzhled v) {
  QPalette p = nadpis_->palette();
  p.setColor(QPalette::WindowText, barvy::barva(Styl::vedlejsi, v));
  nadpis_->setPalette(p);
  karta_->nastavVzhled(v);
}

}  // namespace tyrka
