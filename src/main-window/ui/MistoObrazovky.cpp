#include "main-window/ui/MistoObrazovky.h"

#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include "ui-kit/StylKnihovny.h"
#include "ui-kit/HorniTyrka.h"

namespace tyrka {

MistoObrazovky::MistoObrazovky(const QString& nazev, std::function<void()> zpet, Vzhled v, QWidget* rodic)
    : QWidget(rodic), vzhled_(v) {
  auto* sloupec = new QVBoxLayout(this);
  sloupec->setContentsMargins(0, 0, 0, 0);
  sloupec->setSpacing(0);
  if (zpet) sloupec->addWidget(new HorniTyrka(std::move(zpet), nullptr, v, this));
  nazev_ = new QLabel(nazev, this);
  nazev_->setAlignment(Qt::AlignCenter);
  nazev_->setFont(stylKnihovny::pismo(17, QFont::DemiBold));
  QPalette p = nazev_->palette();
  p.setColor(QPalette::WindowText, stylKnihovny::barva(Styl::vedlejsi, v));
  nazev_->setPalette(p);
  sloupec->addWidget(nazev_, 1);
}

QString MistoObrazovky::nazev() const { return nazev_->text(); }

void MistoObrazovky::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), stylKnihovny::barva(Styl::pozadi, vzhled_));
}

}  // namespace tyrka
