#include "main-window/ui/Zamceno.h"

#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QStackedLayout>
#include <QVBoxLayout>

#include "ui-kit/StylKnihovny.h"
#include "main-window/ui/MistoObrazovky.h"
#include "ui-kit/Ikony.h"
#include "ui-kit/StylKit.h"

namespace tyrka {

namespace {

using stylKnihovny::barva;
using stylKnihovny::pismo;

class Zamek final : public QWidget {
 public:
  Zamek(Vzhled v, QWidget* rodic) : QWidget(rodic), vzhled_(v) { setFixedSize(36, 36); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    kresliSymbol(p, QStringLiteral("lock.fill"), QRectF(rect()), 26, VahaSymbolu::stredni, barva(Styl::vedlejsi, vzhled_));
  }

 private:
  Vzhled vzhled_;
};

// "Přihlásit": a capsule filled with the primary colour.
class Kapslove final : public QPushButton {
 public:
  Kapslove(const QString& text, Vzhled v, QWidget* rodic) : QPushButton(text, rodic), vzhled_(v) {
    setFont(pismo(13, QFont::Medium));
    setFixedHeight(30);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
  }
  QSize sizeHint() const override { return {QFontMetrics(font()).horizontalAdvance(text()) + 32, 30}; }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setOpacity(isDown() ? 0.7 : 1.0);
    QPainterPath tvar;
    tvar.addRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
    p.fillPath(tvar, barva(Styl::hlavni, vzhled_));
    p.setPen(barva(Styl::hlavniText, vzhled_));
    p.drawText(rect(), Qt::AlignCenter, text());
  }

 private:
  Vzhled vzhled_;
};

}  // namespace

Zamceno::Zamceno(HlavniStav& stav, std::function<QWidget*(QWidget* rodic, Vzhled v)> formular, Vzhled v,
                 QWidget* rodic)
    : QWidget(rodic), stav_(stav), postavFormular_(std::move(formular)), vzhled_(v) {
  obsah_ = new QStackedLayout(this);
  obsah_->setContentsMargins(0, 0, 0, 0);

  vyzva_ = new QWidget(this);
  auto* sloupec = new QVBoxLayout(vyzva_);
  sloupec->setSpacing(14);
  sloupec->addStretch(1);
  sloupec->addWidget(new Zamek(v, vyzva_), 0, Qt::AlignHCenter);
  auto* nadpis = new QLabel(QStringLiteral("Nepřihlášeno"), vyzva_);
  nadpis->setFont(pismo(17, QFont::DemiBold));
  QPalette pal = nadpis->palette();
  pal.setColor(QPalette::WindowText, barva(Styl::text, v));
  nadpis->setPalette(pal);
  sloupec->addWidget(nadpis, 0, Qt::AlignHCenter);
  prihlasit_ = new Kapslove(QStringLiteral("Přihlásit"), v, vyzva_);
  connect(prihlasit_, &QPushButton::clicked, this, [this] { stav_.zacniPrihlaseni(); });
  sloupec->addWidget(prihlasit_, 0, Qt::AlignHCenter);
  sloupec->addStretch(1);
  obsah_->addWidget(vyzva_);

  // The gear at the top trailing corner, above the content.
  nastaveni_ = new TlacitkoStyl(QString(), this);
  nastaveni_->ikona = true;
  nastaveni_->tlumene = true;
  nastaveni_->symbol = QStringLiteral("gearshape");
  nastaveni_->setFlat(true);
  nastaveni_->setToolTip(QStringLiteral("Nastavení (Ctrl+,)"));
  nastaveni_->nastavVzhled(v);
  connect(nastaveni_, &QPushButton::clicked, this, [this] { stav_.otevri(HlavniStav::Obrazovka::nastaveni); });

  connect(&stav_, &HlavniStav::zmeneno, this, [this] { obnov(); });
  obnov();
}

QWidget* Zamceno::formular() const { return obsah_->currentWidget() == formular_ ? formular_ : nullptr; }

void Zamceno::obnov() {
  if (stav_.prihlasovani()) {
    if (!formular_ || cisloFormulare_ != stav_.cisloPrihlaseni()) {
      if (formular_) {
        obsah_->removeWidget(formular_);
        formular_->deleteLater();
      }
      formular_ = postavFormular_ ? postavFormular_(this, vzhled_) : nullptr;
      if (!formular_) formular_ = new MistoObrazovky(QStringLiteral("Přihlášení"), {}, vzhled_, this);
      cisloFormulare_ = stav_.cisloPrihlaseni();
      obsah_->addWidget(formular_);
    }
    obsah_->setCurrentWidget(formular_);
  } else {
    obsah_->setCurrentWidget(vyzva_);
  }
  umistiOzubene();
}

// The gear stays above whatever is shown, at the top trailing corner.
void Zamceno::umistiOzubene() {
  nastaveni_->resize(nastaveni_->sizeHint());
  nastaveni_->move(width() - 12 - nastaveni_->width(), 6);
  nastaveni_->raise();
}

void Zamceno::resizeEvent(QResizeEvent* udalost) {
  QWidget::resizeEvent(udalost);
  umistiOzubene();
}

void Zamceno::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), barva(Styl::pozadi, vzhled_));
}

}  // namespace tyrka
