/*
 * Lays out the web library screen and switches it between the browser page, a loading cover, the
 * native library with its offline notice, and the dictionary over the page. The host keeps the
 * connection state and owns the browser view; this layout borrows that view as a child while it
 * lives. Each change signalled by the host runs obnov, which builds missing panels, sets what is
 * visible, calls rozmisti for the geometry and then fixes the stacking. Showing the screen asks
 * the host to load, and resizing only repeats the geometry.
 */
#include "web-library/ui/WebKnihovnaView.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QWebEngineView>
#include <QWindow>

#include "ui-kit/StylKnihovny.h"
#include "ui-kit/StylKit.h"
#include "web-library/ui/WebKnihovna.h"

namespace tyrka {

namespace {

// Height of the window-dragging strip, and also the top edge of the dictionary, so the two never
// overlap.
constexpr int kVyskaPruhu = 30;
constexpr int kVyskaUpozorneni = 40;

// The "no connection" symbol: three arcs crossed out.
class BezSite final : public QWidget {
 public:
  BezSite(QColor barva, QWidget* rodic) : QWidget(rodic), barva_(barva) { setFixedSize(16, 14); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(barva_, 1.4, Qt::SolidLine, Qt::RoundCap));
    const QPointF stred(8, 12.5);
    // Qt takes angles in sixteenths of a degree: each arc starts at 45° and spans 90°, so it opens
    // upwards around the shared centre. The largest, of radius 10, peaks at y = 2.5, inside the
    // 14-point height.
    for (double r : {3.0, 6.5, 10.0}) p.drawArc(QRectF(stred.x() - r, stred.y() - r, 2 * r, 2 * r), 45 * 16, 90 * 16);
    p.drawLine(QPointF(2, 1), QPointF(14, 13));
  }

 private:
  QColor barva_;
};

// Covers the page while it loads: the background and a turning arc in the middle.
class Nacitani final : public QWidget {
 public:
  Nacitani(Vzhled v, QWidget* rodic) : QWidget(rodic), vzhled_(v) {
    casovac_.setInterval(50);
    connect(&casovac_, &QTimer::timeout, this, [this] {
      // A step of 30° every 50 ms makes a full turn in 12 ticks, about 0.6 s.
      uhel_ = (uhel_ + 30) % 360;
      update();
    });
  }

 protected:
  // The timer runs only while the cover is shown, so a loaded page costs no repaints.
  void showEvent(QShowEvent*) override { casovac_.start(); }
  void hideEvent(QHideEvent*) override { casovac_.stop(); }
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(rect(), stylKnihovny::barva(Styl::pozadi, vzhled_));
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(stylKnihovny::barva(Styl::vedlejsi, vzhled_), 2, Qt::SolidLine, Qt::RoundCap));
    const QRectF kruh(width() / 2.0 - 8, height() / 2.0 - 8, 16, 16);
    // Positive angles run counter-clockwise in Qt; the minus sign makes the arc turn clockwise.
    p.drawArc(kruh, -uhel_ * 16, 270 * 16);
  }

 private:
  Vzhled vzhled_;
  QTimer casovac_;
  int uhel_ = 0;
};

}  // namespace

TazeniOkna::TazeniOkna(QWidget* rodic) : QWidget(rodic) { setAttribute(Qt::WA_NoSystemBackground); }

// Hands the move to the window system. The native window handle can be null before the window is
// created, hence the check.
void TazeniOkna::mousePressEvent(QMouseEvent* udalost) {
  if (udalost->button() == Qt::LeftButton)
    if (QWindow* w = window()->windowHandle()) w->startSystemMove();
}

void TazeniOkna::mouseDoubleClickEvent(QMouseEvent*) {
  QWidget* w = window();
  if (w->isMaximized())
    w->showNormal();
  else
    w->showMaximized();
}

WebKnihovnaView::WebKnihovnaView(WebKnihovna& k, std::function<bool()> slovnikOtevren, Vzhled v, Stavitel nativni,
                                 Stavitel slovnik, QWidget* rodic)
    : QWidget(rodic),
      k_(k),
      slovnikOtevren_(std::move(slovnikOtevren)),
      vzhled_(v),
      stavNativni_(std::move(nativni)),
      stavSlovnik_(std::move(slovnik)) {
  if (QWebEngineView* web = k_.web()) {
    web->setParent(this);
    // Changing the parent hides a widget, so it has to be shown again; the obnov at the end of the
    // constructor hides it if the host is offline.
    web->show();
  }
  kryt_ = new Nacitani(v, this);

  upozorneni_ = new QWidget(this);
  upozorneni_->setAutoFillBackground(true);
  QPalette pal = upozorneni_->palette();
  pal.setColor(QPalette::Window, stylKnihovny::barva(Styl::panel, v));
  pal.setColor(QPalette::WindowText, stylKnihovny::barva(Styl::vedlejsi, v));
  upozorneni_->setPalette(pal);
  auto* radek = new QHBoxLayout(upozorneni_);
  radek->setContentsMargins(12, 0, 12, 0);
  radek->setSpacing(10);
  radek->addWidget(new BezSite(stylKnihovny::barva(Styl::vedlejsi, v), upozorneni_));
  text_ = new QLabel(QStringLiteral("Bez připojení k %1, ukazuji nahrávky v tomto počítači.").arg(k_.adresa().host()),
                     upozorneni_);
  QFont f = text_->font();
  f.setPointSizeF(12 * 0.75 * 96 / 72.0);  // 12 points of the style
  f.setPixelSize(12);
  text_->setFont(f);
  radek->addWidget(text_);
  radek->addStretch(1);
  znovu_ = new TlacitkoStyl(QStringLiteral("Zkusit znovu"), upozorneni_);
  znovu_->nastavVzhled(v);
  connect(znovu_, &QPushButton::clicked, this, [this] { k_.nacti(true); });
  radek->addWidget(znovu_);

  pruh_ = new TazeniOkna(this);
  connect(&k_, &WebKnihovna::zmeneno, this, [this] { obnov(); });
  obnov();
}

WebKnihovnaView::~WebKnihovnaView() {
  // The browser view belongs to the host and outlives this layout.
  if (QWebEngineView* web = k_.web(); web && web->parent() == this) {
    web->hide();
    // A view left as a child would be deleted with this widget. The parent check leaves it alone
    // when another layout has already taken it.
    web->setParent(nullptr);
  }
}

bool WebKnihovnaView::offline() const { return k_.stav() == WebKnihovna::Stav::offline; }

QString WebKnihovnaView::textUpozorneni() const { return text_->text(); }

void WebKnihovnaView::showEvent(QShowEvent* udalost) {
  QWidget::showEvent(udalost);
  k_.nacti(false);
  // A page finished while this area was hidden (behind the wizard) would stay undrawn.
  if (QWebEngineView* web = k_.web(); web && web->parent() == this) k_.probud();
}

void WebKnihovnaView::obnov() {
  const bool off = offline();
  const bool ok = k_.stav() == WebKnihovna::Stav::ok;
  // Built on the first offline state, then kept and only hidden, so it survives reconnecting.
  if (off && !nativni_ && stavNativni_) nativni_ = stavNativni_(this);
  if (QWebEngineView* web = k_.web()) {
    // isVisible also needs visible ancestors, so the call from the constructor wakes nothing;
    // showEvent does that later.
    const bool bylVidet = web->isVisible();
    web->setVisible(!off);
    // Back from offline: the page came while the browser view was hidden.
    if (!bylVidet && web->isVisible()) k_.probud();
  }
  upozorneni_->setVisible(off);
  if (nativni_) nativni_->setVisible(off);
  kryt_->setVisible(k_.stav() == WebKnihovna::Stav::nacita);
  // The callback is asked only when obnov runs, and the dictionary shows only over a loaded page.
  const bool slovnik = ok && slovnikOtevren_ && slovnikOtevren_();
  if (slovnik && !slovnik_ && stavSlovnik_) {
    slovnik_ = stavSlovnik_(this);
    if (slovnik_) {
      slovnik_->setAutoFillBackground(true);
      QPalette pal = slovnik_->palette();
      pal.setColor(QPalette::Window, stylKnihovny::barva(Styl::webPozadi, vzhled_));
      slovnik_->setPalette(pal);
    }
  }
  if (slovnik_) slovnik_->setVisible(slovnik);
  // Hidden offline, because it would lie over the top 30 of the notice's 40 points and take clicks
  // meant for the retry button.
  pruh_->setVisible(!off);
  rozmisti();
  if (kryt_->isVisible()) kryt_->raise();
  if (slovnik_ && slovnik_->isVisible()) slovnik_->raise();
  // Raised last, so it stays above the page and the loading cover and the window can be dragged
  // even while loading.
  pruh_->raise();
}

// With an area of 1000 × 700 and a menu 201 wide, the dictionary gets x 201, y 30, 799 × 670, and
// the native library y 40, 1000 × 660. The lower bound of 0 keeps sizes from going negative in a
// tiny window.
void WebKnihovnaView::rozmisti() {
  const QRect r = rect();
  if (QWebEngineView* web = k_.web(); web && web->parent() == this) web->setGeometry(r);
  kryt_->setGeometry(r);
  upozorneni_->setGeometry(0, 0, r.width(), kVyskaUpozorneni);
  if (nativni_) nativni_->setGeometry(0, kVyskaUpozorneni, r.width(), std::max(0, r.height() - kVyskaUpozorneni));
  if (slovnik_) {
    const int x = static_cast<int>(k_.sirkaMenu());
    slovnik_->setGeometry(x, kVyskaPruhu, std::max(0, r.width() - x), std::max(0, r.height() - kVyskaPruhu));
  }
  // The strip leaves the dictionary's own top alone.
  pruh_->setGeometry(0, 0, r.width(), kVyskaPruhu);
}

void WebKnihovnaView::resizeEvent(QResizeEvent* udalost) {
  QWidget::resizeEvent(udalost);
  rozmisti();
}

void WebKnihovnaView::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), stylKnihovny::barva(Styl::pozadi, vzhled_));
}

}  // namespace tyrka
