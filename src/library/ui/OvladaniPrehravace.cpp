/*
 * Builds and paints a player's control strip: the buttons, the waveform with its time bubble, the
 * time text and the cleaning badge. Input goes straight to the shared ZvukPrehravac, and the
 * widgets keep no copy of its playback state: its zmeneno signal makes the waveform repaint and
 * the strip run obnov(), and both read the current values back. The appearance travels the other
 * way, from OvladaniPrehravace::nastavVzhled() down to the parts. The layout places the strip's
 * parts except the badge, which is moved by hand after the layout has run.
 */
#include "library/ui/OvladaniPrehravace.h"

#include <QActionGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

#include "library/KresbaVlny.h"
#include "library/ZvukPrehravac.h"
#include "ui-kit/StylKnihovny.h"
#include "library/ui/ZnackaCisteni.h"
#include "ui-kit/Ikony.h"
#include "ui-kit/StylKit.h"

namespace tyrka {

namespace {

constexpr double kVyskaVlny = 36;
constexpr double kPresah = 4;  // the pointer's line reaches this far beyond the waveform above and below

// A plain button painted by its owner's rules, in an appearance the strip sets.
class TlacitkoPruhu : public QAbstractButton {
 public:
  using QAbstractButton::QAbstractButton;
  // Read at paint time; changing it repaints nothing by itself.
  Vzhled vzhled = Vzhled::tmavy;
};

// The play button: a 40-pt circle in the primary fill with "play.fill" (1 pt to the right) or "pause.fill".
class TlacitkoPrehravani final : public TlacitkoPruhu {
 public:
  TlacitkoPrehravani(ZvukPrehravac* p, QWidget* rodic) : TlacitkoPruhu(rodic), p_(p) {
    setFixedSize(40, 40);
    setCursor(Qt::PointingHandCursor);
  }
  // Only the circle takes clicks, not the corners of the square widget: the point (2, 2) is about
  // 25.5 from the centre (20, 20), beyond the radius of 20.
  bool hitButton(const QPoint& bod) const override { return QLineF(bod, QPointF(20, 20)).length() <= 20; }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(stylKnihovny::barva(Styl::hlavni, vzhled));
    if (isDown()) p.setOpacity(0.7);
    p.drawEllipse(QRectF(0, 0, 40, 40));
    const bool hraje = p_->hraje();
    kresliSymbol(p, hraje ? "pause.fill" : "play.fill", QRectF(hraje ? 0 : 1, 0, 40, 40), 14, VahaSymbolu::polotucna,
                 stylKnihovny::barva(Styl::hlavniText, vzhled));
  }

 private:
  // Not owned: the strip that creates the button holds the shared_ptr.
  ZvukPrehravac* p_;
};

// The speed menu's button: a capsule 24 pt high in the button fill, at least 26 pt of label plus 9 pt each side.
class TlacitkoRychlosti final : public TlacitkoPruhu {
 public:
  using TlacitkoPruhu::TlacitkoPruhu;
  // Rounds up so that the label is not cut: a text 20 wide gives 26 + 18 = 44, one 30.2 wide gives
  // 48.2 and so 49. The minimum size is the same, which keeps the layout from squeezing the
  // button.
  QSize sizeHint() const override {
    const QFontMetricsF m(stylKnihovny::pismo(12, QFont::Medium));
    return {static_cast<int>(std::ceil(std::max(26.0, m.horizontalAdvance(text())) + 18)), 24};
  }
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(stylKnihovny::barva(Styl::tlacitko, vzhled));
    if (isDown()) p.setOpacity(0.7);
    p.drawRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
    p.setFont(stylKnihovny::pismo(12, QFont::Medium));
    p.setPen(stylKnihovny::barva(Styl::text, vzhled));
    p.drawText(rect(), Qt::AlignCenter, text());
  }
};

// The full-window button: a 24-pt square with the enlarge or shrink symbol.
class TlacitkoCeleObrazovky final : public TlacitkoPruhu {
 public:
  TlacitkoCeleObrazovky(bool rozbaleno, QWidget* rodic) : TlacitkoPruhu(rodic), rozbaleno_(rozbaleno) {
    setFixedSize(24, 24);
    setCursor(Qt::PointingHandCursor);
    setToolTip(rozbaleno ? QString::fromUtf8("Zmenšit (Esc)") : QString::fromUtf8("Zvětšit"));
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (isDown()) p.setOpacity(0.7);
    kresliSymbol(p, rozbaleno_ ? "arrow.down.right.and.arrow.up.left" : "arrow.up.left.and.arrow.down.right",
                 QRectF(rect()), 12, VahaSymbolu::stredni, stylKnihovny::barva(Styl::vedlejsi, vzhled));
  }

 private:
  bool rozbaleno_;
};

// The time bubble over the waveform: a small window of its own, so it may stand above the strip.
class BublinaCasu final : public QWidget {
 public:
  explicit BublinaCasu(QWidget* vlastnik)
      : QWidget(vlastnik, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus) {
    // The window is a rectangle, so it needs a translucent background for the rounded corners. The
    // other two attributes keep it from taking the mouse from the waveform below or the activation
    // from the main window.
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_ShowWithoutActivating);
  }
  // Resizes the bubble to its text, with 7 pt of room at each side and 3 pt above and below. The
  // caller must centre it after this call, because the width changes with the text.
  void nastav(const QString& text, Vzhled v) {
    text_ = text;
    vzhled_ = v;
    const QFontMetricsF m(stylKnihovny::pismo(11, QFont::Medium));
    resize(static_cast<int>(std::ceil(m.horizontalAdvance(text) + 14)), static_cast<int>(std::ceil(m.height() + 6)));
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(stylKnihovny::barva(Styl::hlavni, vzhled_));
    p.drawRoundedRect(QRectF(rect()), 6, 6);
    p.setFont(stylKnihovny::pismo(11, QFont::Medium));
    p.setPen(stylKnihovny::barva(Styl::hlavniText, vzhled_));
    p.drawText(rect(), Qt::AlignCenter, text_);
  }

 private:
  QString text_;
  Vzhled vzhled_ = Vzhled::tmavy;
};

}  // namespace

// ---- the waveform ---------------------------------------------------------------------------------------------

VlnaPrehravace::VlnaPrehravace(std::shared_ptr<ZvukPrehravac> p, Vzhled vzhled, QWidget* rodic)
    : QWidget(rodic), p_(std::move(p)), vzhled_(vzhled), bublina_(new BublinaCasu(this)) {
  // 36 + 2 × 4 = 44 pt, the same height as the pointer's line.
  setFixedHeight(static_cast<int>(kVyskaVlny + 2 * kPresah));
  setMinimumWidth(24);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  // Without tracking, Qt sends move events only while a button is held, and hovering would show no
  // time.
  setMouseTracking(true);
  // The bubble's time depends on the player's length as well as on the pointer, so a change in the
  // player refreshes it even when the mouse stands still.
  connect(p_.get(), &ZvukPrehravac::zmeneno, this, [this] {
    update();
    if (mys_) ukazBublinu();
  });
}

VlnaPrehravace::~VlnaPrehravace() = default;

void VlnaPrehravace::nastavVzhled(Vzhled v) {
  vzhled_ = v;
  update();
}

QRectF VlnaPrehravace::plocha() const { return QRectF(0, kPresah, width(), kVyskaVlny); }

// Converts the pointer's place to a time by its share of the width: x = 50 of 200 in a 120 s
// recording gives 30 s. During a drag the pointer may be outside the widget, so x is clamped: 250
// of 200 reads as the end, 120 s. A width of at least 1 keeps the division valid when the widget
// has no width yet.
std::optional<std::pair<QString, double>> VlnaPrehravace::bublina() const {
  if (!mys_) return std::nullopt;
  const double w = std::max(1.0, plocha().width());
  const double x = std::clamp(*mys_, 0.0, w);
  return std::pair{QString::fromStdString(ZvukPrehravac::formatCasu(x / w * p_->delka())),
                   kresbaVlny::stredBubliny(x, w)};
}

void VlnaPrehravace::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  const QRectF r = plocha();
  // The player may have no waveform; bary() is then given a null pointer and still supplies what
  // is drawn.
  const auto& vlna = p_->vlna();
  for (const auto& b : kresbaVlny::bary(vlna ? &*vlna : nullptr, r.width(), r.height(), p_->cas(), p_->delka())) {
    const DvojiBarva barva = b.prehrano ? (b.druhy ? stylKnihovny::prehranoDruhy : stylKnihovny::prehranoJa)
                                        : (b.druhy ? stylKnihovny::zbyvaDruhy : stylKnihovny::zbyvaJa);
    p.setBrush(stylKnihovny::barva(barva, vzhled_));
    // A radius of half the bar's width makes its ends round.
    p.drawRoundedRect(QRectF(r.x() + b.x, r.y() + b.y, b.sirka, b.vyska), b.sirka / 2, b.sirka / 2);
  }
  if (mys_) {
    const double x = std::clamp(*mys_, 0.0, r.width());
    QColor c = stylKnihovny::barva(Styl::text, vzhled_);
    c.setAlphaF(0.8);
    // With r.y() = 4 the line starts at 4 + 18 − 22 = 0 and is 44 high, so it fills the widget
    // from top to bottom.
    p.fillRect(QRectF(x - 0.5, r.y() + 18 - 22, 1, 44), c);
  }
}

// Stores x unclamped; the readers clamp it. It must be stored before ukazBublinu(), which takes
// the text and place from mys_ through bublina().
void VlnaPrehravace::nastavMys(std::optional<double> x) {
  mys_ = x;
  update();
  if (mys_)
    ukazBublinu();
  else
    bublina_->hide();
}

void VlnaPrehravace::ukazBublinu() {
  const auto b = bublina();
  // The player can announce a change while the strip is hidden and mys_ is still set; the
  // visibility test keeps the bubble from popping up alone.
  if (!b || !isVisible()) return;
  auto* bublina = static_cast<BublinaCasu*>(bublina_);
  bublina->nastav(b->first, vzhled_);
  // The bubble is a window, so it is moved in screen coordinates. Its centre lies at 4 − 18 = −14,
  // that is 14 pt above the widget's top edge.
  const QPoint stred = mapToGlobal(QPointF(b->second, plocha().y() - 18).toPoint());
  bublina->move(stred - QPoint(bublina->width() / 2, bublina->height() / 2));
  bublina->show();
}

// Starts a drag. The press and each move report a position with tahni(), and the release ends the
// drag with one pustTah(), so a plain click is a drag without moves.
void VlnaPrehravace::mousePressEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) return;
  tahne_ = true;
  nastavMys(e->position().x());
  p_->tahni(kresbaVlny::zlomek(e->position().x(), plocha().width()));
}

void VlnaPrehravace::mouseMoveEvent(QMouseEvent* e) {
  nastavMys(e->position().x());
  if (tahne_) p_->tahni(kresbaVlny::zlomek(e->position().x(), plocha().width()));
}

void VlnaPrehravace::mouseReleaseEvent(QMouseEvent* e) {
  // A release counts only after a left press here, so pustTah() is not called without a tahni()
  // before it.
  if (e->button() != Qt::LeftButton || !tahne_) return;
  tahne_ = false;
  p_->pustTah(kresbaVlny::zlomek(e->position().x(), plocha().width()));
  // leaveEvent() ignores the pointer's leaving during a drag, so a drag released outside has to
  // clear the line and the bubble here.
  if (!rect().contains(e->position().toPoint())) nastavMys(std::nullopt);
}

void VlnaPrehravace::leaveEvent(QEvent*) {
  if (!tahne_) nastavMys(std::nullopt);
}

// The bubble is a window of its own and would stay on the screen when the waveform is hidden.
void VlnaPrehravace::hideEvent(QHideEvent*) { bublina_->hide(); }

// ---- the strip --------------------------------------------------------------------------------------------------

OvladaniPrehravace::OvladaniPrehravace(std::shared_ptr<ZvukPrehravac> p, std::function<void()> celaObrazovka,
                                       std::optional<StavCisteni> cisteni, bool rozbaleno, QWidget* rodic)
    : QWidget(rodic), p_(std::move(p)), vzhled_(vzhledPlochy()) {
  setFixedHeight(64);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  auto* radek = new QHBoxLayout(this);
  radek->setContentsMargins(12, 0, 16, 0);
  radek->setSpacing(16);

  auto* tlacitko = new TlacitkoPrehravani(p_.get(), this);
  tlacitko_ = tlacitko;
  connect(tlacitko_, &QAbstractButton::clicked, this, [this] { p_->prepni(); });
  radek->addWidget(tlacitko_, 0, Qt::AlignVCenter);

  vlna_ = new VlnaPrehravace(p_, vzhled_, this);
  radek->addWidget(vlna_, 1, Qt::AlignVCenter);

  cas_ = new QLabel(this);
  cas_->setFont(stylKnihovny::pismo(12));
  radek->addWidget(cas_, 0, Qt::AlignVCenter);

  // The speed menu and the full-window button stand 10 pt apart (the button pulled 6 pt towards the menu).
  auto* konec = new QHBoxLayout;
  konec->setSpacing(10);
  konec->setContentsMargins(0, 0, 0, 0);
  rychlost_ = new TlacitkoRychlosti(this);
  rychlost_->setToolTip(QString::fromUtf8("Rychlost přehrávání"));
  rychlost_->setCursor(Qt::PointingHandCursor);
  menu_ = new QMenu(this);
  auto* skupina = new QActionGroup(menu_);
  skupina->setExclusive(true);
  for (float r : ZvukPrehravac::rychlosti) {
    QAction* a = menu_->addAction(ZvukPrehravac::popisRychlosti(r));
    // Checking an action in code emits toggled, not triggered, so marking the current speed below
    // does not set it again.
    a->setCheckable(true);
    a->setData(static_cast<double>(r));
    skupina->addAction(a);
    connect(a, &QAction::triggered, this, [this, r] { p_->nastavRychlost(r); });
  }
  connect(rychlost_, &QAbstractButton::clicked, this, [this] {
    // The mark is worked out at each opening, since the speed may have been changed elsewhere.
    // Comparing with == is exact here: a float stored as a double converts back to the same float.
    for (QAction* a : menu_->actions()) a->setChecked(static_cast<float>(a->data().toDouble()) == p_->rychlost());
    menu_->popup(rychlost_->mapToGlobal(QPoint(0, rychlost_->height())));
  });
  konec->addWidget(rychlost_, 0, Qt::AlignVCenter);
  if (celaObrazovka) {
    cela_ = new TlacitkoCeleObrazovky(rozbaleno, this);
    connect(cela_, &QAbstractButton::clicked, this, [akce = std::move(celaObrazovka)] { akce(); });
    konec->addWidget(cela_, 0, Qt::AlignVCenter);
  }
  radek->addLayout(konec);

  if (cisteni) {
    // The badge stays out of the layout because it overlaps the play button; resizeEvent() places
    // it.
    znacka_ = new ZnackaCisteni(*cisteni, vzhled_, this);
    znacka_->raise();
  }
  vlna_->raise();  // the waveform's line and bubble stand above its neighbours
  connect(p_.get(), &ZvukPrehravac::zmeneno, this, &OvladaniPrehravace::obnov);
  // Must come after the parts are created: it hands them the appearance, and obnov() fills in the
  // texts.
  nastavVzhled(vzhled_);
}

OvladaniPrehravace::~OvladaniPrehravace() = default;

void OvladaniPrehravace::nastavVzhled(Vzhled v) {
  vzhled_ = v;
  // The cast holds because the constructor creates these three as TlacitkoPruhu; cela_ is null
  // when the strip was given no full-window action.
  for (auto* b : {tlacitko_, rychlost_, cela_})
    if (b) static_cast<TlacitkoPruhu*>(b)->vzhled = v;
  vlna_->nastavVzhled(v);
  if (znacka_) znacka_->nastavVzhled(v);
  QPalette pal = cas_->palette();
  pal.setColor(QPalette::WindowText, stylKnihovny::barva(Styl::vedlejsi, v));
  cas_->setPalette(pal);
  obnov();
  update();
}

void OvladaniPrehravace::nastavCisteni(std::optional<StavCisteni> cisteni) {
  if (!cisteni) {
    // Clearing the pointer after the delete matters, since nastavVzhled() and umistiZnacku() test
    // it before use.
    delete znacka_;
    znacka_ = nullptr;
    return;
  }
  if (!znacka_) {
    znacka_ = new ZnackaCisteni(*cisteni, vzhled_, this);
    // A child added to a parent already on screen stays hidden until shown, and no resize may
    // follow to place it, so both are done here.
    znacka_->show();
    umistiZnacku();
  }
  znacka_->nastavStav(*cisteni);
}

void OvladaniPrehravace::obnov() {
  const bool hraje = p_->hraje();
  tlacitko_->setToolTip(hraje ? QString::fromUtf8("Pauza (mezerník)") : QString::fromUtf8("Přehrát (mezerník)"));
  tlacitko_->update();
  cas_->setText(QString::fromStdString(ZvukPrehravac::formatCasu(p_->cas()) + " / " +
                                       ZvukPrehravac::formatCasu(p_->delka())));
  const QString rychlost = ZvukPrehravac::popisRychlosti(p_->rychlost());
  // This runs at every change the player announces; the layout is asked to make room only when the
  // label really differs.
  if (rychlost_->text() != rychlost) {
    rychlost_->setText(rychlost);
    rychlost_->updateGeometry();
  }
}

void OvladaniPrehravace::umistiZnacku() {
  if (!znacka_) return;
  // On the play button's bottom-trailing corner, 4 pt further right and down.
  const QRect b = tlacitko_->geometry();
  // QRect::right() is x + width − 1, hence the + 1. With the 40-pt button at (12, 12), right() is
  // 51 and the badge's left edge is 51 + 1 − 18 + 4 = 38; the top is found the same way.
  znacka_->move(b.right() + 1 - 18 + 4, b.bottom() + 1 - 18 + 4);
  znacka_->raise();
}

void OvladaniPrehravace::resizeEvent(QResizeEvent*) {
  // The layout places its items first; the badge follows the button.
  if (layout()) layout()->activate();
  umistiZnacku();
}

void OvladaniPrehravace::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(stylKnihovny::barva(Styl::plocha, vzhled_));
  p.drawRoundedRect(QRectF(rect()), 12, 12);
}

}  // namespace tyrka
