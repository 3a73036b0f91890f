#include "library/ui/ZvukView.h"

#include <QVBoxLayout>

#include "library/ui/KlavesyPrehravace.h"
#include "library/ui/MotorQt.h"
#include "library/ui/OvladaniPrehravace.h"

namespace tyrka {

ZvukView::ZvukView(const OkoliPrehravace& okoli, const QUrl& url, double zmena, std::optional<StavCisteni> cisteni,
                   HlavniStavPrehravace* hlavni, QWidget* rodic)
    : QWidget(rodic), p_(std::make_shared<ZvukPrehravac>(std::make_unique<MotorQt>(url), url, okoli)), zmena_(zmena) {
  auto* sloupec = new QVBoxLayout(this);
  sloupec->setContentsMargins(0, 0, 0, 0);
  ovladani_ = new OvladaniPrehravace(p_, {}, cisteni, false, this);
  sloupec->addWidget(ovladani_);
  new KlavesyPrehravace(this, p_, hlavni);
}

ZvukView::~ZvukView() = default;

void ZvukView::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  if (ukazano_) return;
  ukazano_ = true;
  p_->nactiVlnu(false);
}

void ZvukView::nastavZmenu(double zmena) {
  if (zmena == zmena_) return;
  zmena_ = zmena;
  if (ukazano_) p_->nactiVlnu(false);
}

void ZvukView::nastavCisteni(std::optional<StavCisteni> cisteni) { ovladani_->nastavCisteni(cisteni); }

void ZvukView::nastavVzhled(Vzhled v) { ovladani_->nastavVzhled(v); }

}  // namespace tyrka
