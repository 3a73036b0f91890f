#include "library/ui/KnihovnaView.h"

#include <QDate>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QSplitter>
#include <QStackedLayout>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "base/KliceNahravky.h"
#include "library/SeznamKnihovny.h"
#include "library/ui/SeznamNahravek.h"
#include "ui-kit/StylKnihovny.h"
#include "ui-kit/StylKit.h"

namespace tyrka {

namespace {

using stylKnihovny::barva;
using stylKnihovny::pismo;

// A plain area in one of the style kit's colours.
class Plocha final : public QWidget {
 public:
  Plocha(DvojiBarva barva, Vzhled v, QWidget* rodic = nullptr) : QWidget(rodic), barva_(barva), vzhled_(v) {}
  void nastavVzhled(Vzhled v) {
    vzhled_ = v;
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(rect(), barva(barva_, vzhled_));
  }

 private:
  DvojiBarva barva_;
  Vzhled vzhled_;
};

QLabel* zpravaPane(QWidget* rodic) {
  auto* l = new QLabel(rodic);
  l->setAlignment(Qt::AlignCenter);
  l->setWordWrap(true);
  l->setTextFormat(Qt::PlainText);
  l->setFont(pismo(13));
  return l;
}

void obarvi(QLabel* l, DvojiBarva b, Vzhled v) {
  QPalette p = l->palette();
  p.setColor(QPalette::WindowText, barva(b, v));
  l->setPalette(p);
}

}  // namespace

KnihovnaView::KnihovnaView(KnihovnaData& data, HostKnihovny* host, SlotyKnihovny sloty, OkoliDetailu okoli,
                           QWidget* rodic)
    : QWidget(rodic),
      data_(data),
      host_(host),
      sloty_(std::move(sloty)),
      okoli_(std::move(okoli)),
      vzhled_(vzhledPlochy()) {
  stranky_ = new QStackedLayout(this);
  stranky_->setContentsMargins(0, 0, 0, 0);
  zamceno_ = host_ ? host_->zamceno(this) : new Plocha(Styl::pozadi, vzhled_, this);
  stranky_->addWidget(zamceno_);

  rozdeleni_ = new QSplitter(Qt::Horizontal, this);
  rozdeleni_->setChildrenCollapsible(false);
  rozdeleni_->setHandleWidth(1);
  stranky_->addWidget(rozdeleni_);

  // The list column.
  sloupec_ = new Plocha(Styl::panel, vzhled_, rozdeleni_);
  sloupec_->setMinimumWidth(290);
  sloupec_->setMaximumWidth(440);
  auto* svisle = new QVBoxLayout(sloupec_);
  svisle->setContentsMargins(0, 0, 0, 0);
  svisle->setSpacing(0);
  if (sloty_.orgPrepinac) {
    orgRadek_ = new QWidget(sloupec_);
    if (QWidget* prepinac = sloty_.orgPrepinac(orgRadek_)) {
      auto* radek = new QHBoxLayout(orgRadek_);
      radek->setContentsMargins(12, 6, 12, 0);
      radek->addWidget(prepinac);
      radek->addStretch(1);
      svisle->addWidget(orgRadek_);
      // The row shows while the switch does (it hides itself with fewer than two organisations).
      orgPrepinac_ = prepinac;
      prepinac->installEventFilter(this);
      orgRadek_->setVisible(!prepinac->isHidden());
    } else {
      delete orgRadek_;
      orgRadek_ = nullptr;
    }
  }
  auto* hlavicka = new QHBoxLayout();
  hlavicka->setContentsMargins(12, 6, 12, 10);
  QStringList nazvy;
  for (const auto& f : kFiltryKnihovny) nazvy << QString::fromUtf8(f.data(), static_cast<qsizetype>(f.size()));
  filtry_ = new Kapsle(nazvy, sloupec_);
  filtry_->nastavVyber(filtr_);
  connect(filtry_, &Kapsle::vyberZmenen, this, [this](int i) { nastavFiltr(i); });
  hlavicka->addWidget(filtry_);
  hlavicka->addStretch(1);
  ozubene_ = new TlacitkoStyl(QString(), sloupec_);
  ozubene_->ikona = true;
  ozubene_->tlumene = true;
  ozubene_->symbol = QStringLiteral("gearshape");
  ozubene_->setFlat(true);
  ozubene_->setToolTip(QStringLiteral("Nastavení (Ctrl+,)"));
  connect(ozubene_, &QPushButton::clicked, this, [this] {
    if (host_) host_->otevriNastaveni();
  });
  hlavicka->addWidget(ozubene_);
  svisle->addLayout(hlavicka);
  seznamy_ = new QStackedWidget(sloupec_);
  seznam_ = new SeznamNahravek(seznamy_);
  seznam_->naKlik = [this](const Nahravka& n) { vyber(n); };
  seznam_->naSipku = [this](int krok) { return posunVyber(krok); };
  seznam_->naMenu = [this](const Nahravka& n, QPoint kde) { ukazMenu(n, kde); };
  seznamy_->addWidget(seznam_);
  if (sloty_.tym) tym_ = sloty_.tym(this);
  if (tym_) {
    seznamy_->addWidget(tym_->seznam());
  } else {
    // Until the organisation's views are part of the program, the filter names what it will show.
    tymMisto_ = zpravaPane(seznamy_);
    tymMisto_->setText(QStringLiteral("Týmové nahrávky organizace"));
    seznamy_->addWidget(tymMisto_);
  }
  svisle->addWidget(seznamy_, 1);
  setFocusProxy(seznam_);

  // The detail pane.
  detaily_ = new QStackedWidget(rozdeleni_);
  detaily_->setMinimumWidth(420);
  zprava_ = zpravaPane(detaily_);
  detaily_->addWidget(zprava_);
  if (tym_) detaily_->addWidget(tym_->detail());
  rozdeleni_->addWidget(sloupec_);
  rozdeleni_->addWidget(detaily_);
  rozdeleni_->setStretchFactor(0, 0);
  rozdeleni_->setStretchFactor(1, 1);
  rozdeleni_->setSizes({310, 610});

  casovac_.setInterval(kObnova_ms);
  connect(&casovac_, &QTimer::timeout, this, [this] { tik(); });
  connect(&data_, &KnihovnaData::zmeneno, this, [this] { poZmene(); });
  // Deferred, so that it runs after the new value was stored and the list rescanned.
  connect(&data_, &KnihovnaData::vybratZmeneno, this, [this] { vyberPozadovanou(); }, Qt::QueuedConnection);
  nastavVzhled(vzhled_);
}

KnihovnaView::~KnihovnaView() = default;

void KnihovnaView::nastavVzhled(Vzhled v) {
  vzhled_ = v;
  if (auto* p = dynamic_cast<Plocha*>(zamceno_)) p->nastavVzhled(v);
  static_cast<Plocha*>(sloupec_)->nastavVzhled(v);
  filtry_->nastavVzhled(v);
  ozubene_->nastavVzhled(v);
  seznam_->nastavVzhled(v);
  obarvi(zprava_, Styl::vedlejsi, v);
  if (tymMisto_) obarvi(tymMisto_, Styl::vedlejsi, v);
  if (tym_) tym_->nastavVzhled(v);
  if (detail_) detail_->nastavVzhled(v);
  rozdeleni_->setStyleSheet(QStringLiteral("QSplitter::handle { background: %1; }").arg(barva(Styl::vyber, v).name()));
  update();
}

void KnihovnaView::nastavFiltr(int filtr) {
  if (filtr == filtr_) return;
  filtr_ = filtr;
  filtry_->nastavVyber(filtr);
  if (filtr == kFiltrTym && tym_) tym_->zobrazeno();
  obnov();
}

void KnihovnaView::vyber(const Nahravka& n) {
  vybrana_ = n;
  obnov();
}

bool KnihovnaView::posunVyber(int krok) {
  const std::vector<Nahravka> v = zobrazene(data_.nahravky(), filtr_);
  const auto cil = tyrka::posunVyber(v, vybrana_, krok);
  if (!cil) return false;
  vybrana_ = v[*cil];
  obnov();
  seznam_->ukazNahravku(vybrana_->id);
  return true;
}

void KnihovnaView::vyberPozadovanou() {
  if (!data_.vybrat()) return;
  const auto i = pozadovana(data_.nahravky(), *data_.vybrat());
  if (!i) return;  // not listed yet: the request stays for the next call
  filtr_ = 0;
  filtry_->nastavVyber(0);
  vybrana_ = data_.nahravky()[*i];
  data_.nastavVybrat(std::nullopt);
  obnov();
  seznam_->ukazNahravku(vybrana_->id);
}

void KnihovnaView::tik() {
  // The periodic rescan reads the disk off the main thread; the list follows when it is published.
  data_.nactiNaPozadi();
  if (filtr_ == kFiltrTym && tym_) tym_->tik();
}

void KnihovnaView::poZmene() {
  // Every rescan hands the selection the fresh fields of its recording; a recording gone stays selected (the
  // detail then asks for a choice).
  vybrana_ = obnovenyVyber(data_.nahravky(), vybrana_);
  obnov();
  // A recording asked for before the list that holds it was published.
  if (data_.vybrat()) QMetaObject::invokeMethod(this, [this] { vyberPozadovanou(); }, Qt::QueuedConnection);
  if (data_.prihlaseno() && isVisible() && !casovac_.isActive()) casovac_.start();
  if (!data_.prihlaseno()) casovac_.stop();
}

void KnihovnaView::obnov() {
  stranky_->setCurrentWidget(data_.prihlaseno() ? static_cast<QWidget*>(rozdeleni_) : zamceno_);
  const bool tym = filtr_ == kFiltrTym;
  seznamy_->setCurrentIndex(tym ? 1 : 0);
  seznam_->model().nastav(skupinyDnu(zobrazene(data_.nahravky(), filtr_), QDate::currentDate()));
  seznam_->model().nastavVybranou(vybrana_);

  if (tym) {
    zprava_->setText(QString());
    detaily_->setCurrentIndex(tym_ ? 1 : 0);
    return;
  }
  const Nahravka* ukazat = nullptr;
  if (vybrana_)
    for (const Nahravka& n : data_.nahravky())
      if (n == *vybrana_) {
        ukazat = &n;
        break;
      }
  if (ukazat) {
    if (!detail_) {
      detail_ = new Detail(
          *ukazat,
          [this] {
            // The detail changed the recording on disk: rescan, keep the same recording (or none).
            data_.nacti();
            vybrana_ = vyberPoZmene(data_.nahravky(), vybrana_);
            obnov();
          },
          okoli_, host_, sloty_, detaily_);
      detail_->nastavVzhled(vzhled_);
      detaily_->addWidget(detail_);
    } else {
      detail_->nastav(*ukazat);
    }
    detaily_->setCurrentWidget(detail_);
    return;
  }
  zprava_->setText(data_.nahravky().empty()
                       ? QStringLiteral("Zatím žádné nahrávky. Nahraj schůzku nebo video tlačítkem v týrce.")
                       : QStringLiteral("Vyber nahrávku vlevo."));
  detaily_->setCurrentWidget(zprava_);
}

Detail* KnihovnaView::detail() const {
  return detail_ && detaily_->currentWidget() == detail_ && !jeZamceno() ? detail_ : nullptr;
}

QString KnihovnaView::zprava() const { return detaily_->currentWidget() == zprava_ ? zprava_->text() : QString(); }

bool KnihovnaView::jeZamceno() const { return stranky_->currentWidget() == zamceno_; }

void KnihovnaView::ukazMenu(const Nahravka& n, QPoint kde) {
  if (!sloty_.menuPresunu) return;
  QMenu menu(this);
  sloty_.menuPresunu(menu, kliceNahravky(n.jeVideo(), n.id));
  if (!menu.isEmpty()) menu.exec(kde);
}

bool KnihovnaView::eventFilter(QObject* objekt, QEvent* udalost) {
  if (objekt == orgPrepinac_ && orgRadek_ &&
      (udalost->type() == QEvent::ShowToParent || udalost->type() == QEvent::HideToParent))
    orgRadek_->setVisible(udalost->type() == QEvent::ShowToParent);
  return QWidget::eventFilter(objekt, udalost);
}

void KnihovnaView::showEvent(QShowEvent* udalost) {
  QWidget::showEvent(udalost);
  if (sloty_.poZobrazeni) sloty_.poZobrazeni();
  // The window shows what it has; the fresh list follows from the background scan.
  data_.nactiNaPozadi();
  vyberPozadovanou();
  if (data_.prihlaseno()) casovac_.start();
}

void KnihovnaView::hideEvent(QHideEvent* udalost) {
  QWidget::hideEvent(udalost);
  casovac_.stop();
}

void KnihovnaView::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), barva(Styl::pozadi, vzhled_));
}

}  // namespace tyrka
