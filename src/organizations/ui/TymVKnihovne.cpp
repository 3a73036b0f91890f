#include "organizations/ui/TymVKnihovne.h"

#include <QLabel>
#include <QPainter>
#include <QStackedWidget>

#include "base/AktivniOrg.h"
#include "ui-kit/StylKnihovny.h"
#include "organizations/OrgVyber.h"
#include "organizations/ui/TymDetail.h"
#include "organizations/ui/TymSeznam.h"
#include "platform/sys/Sbernice.h"
#include "ui-kit/StylKit.h"

namespace tyrka {

namespace {

using stylKnihovny::barva;

class Pozadi final : public QStackedWidget {
 public:
  using QStackedWidget::QStackedWidget;
  Vzhled vzhled = Vzhled::tmavy;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(rect(), barva(Styl::pozadi, vzhled));
  }
};

}  // namespace

struct TymVKnihovne::Odbery {
  sys::Odber zmenaOrg;
  sys::Odber presunuto;
};

TymVKnihovne::TymVKnihovne(OrgVyber* orgVyber, TymData::Zavislosti z, QWidget* rodic, std::optional<NahledTymu> nahled)
    : orgVyber_(orgVyber), nahled_(nahled.has_value()), data_(std::move(z)), odbery_(std::make_unique<Odbery>()) {
  seznam_ = new TymSeznam(
      data_, [this]() -> const std::optional<TymNahravka>& { return vybrana_; },
      [this](const TymNahravka& n) { vyber(n); }, orgVyber_, rodic);
  auto* pane = new Pozadi(rodic);
  detailPane_ = pane;
  hlaska_ = new QLabel(pane);
  hlaska_->setAlignment(Qt::AlignCenter);
  hlaska_->setFont(stylKnihovny::pismo(13));
  detail_ = new TymDetail(orgVyber_, pane);
  if (nahled) detail_->nastavNahled(nahled->detail);
  pane->addWidget(hlaska_);
  pane->addWidget(detail_);
  QObject::connect(&data_, &TymData::zmeneno, pane, [this] {
    // A reload hands the selection the fresh fields of its recording.
    if (vybrana_)
      for (const auto& n : data_.nahravky())
        if (n.klic() == vybrana_->klic()) vybrana_ = n;
    obnovDetail();
  });
  auto& sbernice = sys::Sbernice::sdilena();
  odbery_->zmenaOrg = sbernice.prihlas(std::string(AktivniOrg::zmena), [this](const nlohmann::json&) {
    if (nahled_) return;
    vybrana_.reset();
    data_.vyprazdni();
    data_.nacti(true);
    seznam_->obnovVyber();
  });
  odbery_->presunuto = sbernice.prihlas(std::string(OrgVyber::presunuto), [this](const nlohmann::json&) {
    if (nahled_ || !seznam_->isVisible()) return;
    vybrana_.reset();
    data_.nacti(true);
    obnovDetail();
    seznam_->obnovVyber();
  });
  nastavVzhled(vzhledPlochy());
  if (nahled) {
    data_.nastavNahled(nahled->nahravky);
    if (!nahled->nahravky.empty()) vyber(nahled->nahravky.front());
  }
  obnovDetail();
}

TymVKnihovne::~TymVKnihovne() = default;

QWidget* TymVKnihovne::seznam() { return seznam_; }
QWidget* TymVKnihovne::detail() { return detailPane_; }

void TymVKnihovne::zobrazeno() {
  if (!nahled_) data_.nacti(false);
}

void TymVKnihovne::tik() {
  if (!nahled_) data_.nacti(false);
}

void TymVKnihovne::nastavVzhled(Vzhled v) {
  static_cast<Pozadi*>(detailPane_)->vzhled = v;
  QPalette p = hlaska_->palette();
  p.setColor(QPalette::WindowText, barva(Styl::vedlejsi, v));
  hlaska_->setPalette(p);
  seznam_->nastavVzhled(v);
  detail_->nastavVzhled(v);
  detailPane_->update();
}

void TymVKnihovne::vyber(const TymNahravka& n) {
  vybrana_ = n;
  seznam_->obnovVyber();
  obnovDetail();
}

void TymVKnihovne::obnovDetail() {
  if (vybrana_) {
    detail_->nastav(*vybrana_);
    detailPane_->setCurrentWidget(detail_);
    return;
  }
  hlaska_->setText(data_.nahravky().empty() ? QString() : QStringLiteral("Vyber nahrávku vlevo."));
  detailPane_->setCurrentWidget(hlaska_);
}

QString TymVKnihovne::hlaska() const {
  return detailPane_->currentWidget() == hlaska_ ? hlaska_->text() : QString();
}

}  // namespace tyrka
