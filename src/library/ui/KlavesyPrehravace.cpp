#include "library/ui/KlavesyPrehravace.h"

#include <QEvent>
#include <QWidget>

#include "library/HlavniStavPrehravace.h"
#include "library/ZvukPrehravac.h"

namespace tyrka {

KlavesyPrehravace::KlavesyPrehravace(QWidget* pohled, std::shared_ptr<ZvukPrehravac> prehravac,
                                     HlavniStavPrehravace* hlavni)
    : QObject(pohled), pohled_(pohled), prehravac_(prehravac), hlavni_(hlavni) {
  if (!hlavni_) return;
  pohled_->installEventFilter(this);
  if (pohled_->isVisible()) hlavni_->nastavPrehravac(prehravac_);
}

KlavesyPrehravace::~KlavesyPrehravace() { zrus(); }

void KlavesyPrehravace::zrus() {
  if (!hlavni_) return;
  const auto moje = prehravac_.lock();
  const auto registrovany = hlavni_->prehravac();
  if (registrovany && registrovany == moje) hlavni_->nastavPrehravac({});
}

bool KlavesyPrehravace::eventFilter(QObject* objekt, QEvent* udalost) {
  if (objekt == pohled_) {
    if (udalost->type() == QEvent::Show)
      hlavni_->nastavPrehravac(prehravac_);
    else if (udalost->type() == QEvent::Hide)
      zrus();
  }
  return QObject::eventFilter(objekt, udalost);
}

bool KlavesyPrehravace::klavesa(ZvukPrehravac& prehravac, int klic, bool shift) {
  const double krok = shift ? 15 : 5;
  switch (klic) {
    case Qt::Key_Space:
      prehravac.prepni();
      return true;
    case Qt::Key_Left:
      prehravac.skoc(prehravac.cas() - krok);
      return true;
    case Qt::Key_Right:
      prehravac.skoc(prehravac.cas() + krok);
      return true;
    default:
      return false;
  }
}

}  // namespace tyrka
