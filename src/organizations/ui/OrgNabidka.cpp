/*
 * Draws the organisation picker and passes its clicks on to one OrgVyber, which holds the list,
 * the current organisation and the open flag. The widgets read names and roles from it whenever
 * they measure or paint, and its zmeneno makes them do both again. A click on the button only
 * flips the open flag; poZmene compares that flag with what is on screen and shows or hides the
 * popup. Closing the popup writes the flag back, and a click on a row ends in OrgVyber::vyber.
 */
#include "organizations/ui/OrgNabidka.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include "base/StavOrg.h"
#include "ui-kit/StylKnihovny.h"
#include "organizations/ui/TextQt.h"
#include "organizations/OrgVyber.h"
#include "organizations/ui/Vyskakovaci.h"
#include "ui-kit/Ikony.h"
#include "ui-kit/StylKit.h"

namespace tyrka {

namespace {

using stylKnihovny::barva;
using stylKnihovny::pismo;

constexpr int kOkraj = 5;
constexpr int kMezera = 2;

}  // namespace

namespace kapsleOrg {

// Adds up the left margin, text, slack, gap, chevron box and right margin. A name measuring 80
// gives 122 by 28, and one of 400 is cut to 260 and gives 302. The font has to match the one in
// kresli, or names get elided for no reason.
QSize velikost(const QString& nazev, int maxSirka) {
  const QFontMetrics m(pismo(13, QFont::DemiBold));
  const int text = std::min(m.horizontalAdvance(nazev), maxSirka);
  return {12 + text + 2 + 6 + 10 + 12, 28};  // 2: rounding between measuring and drawing
}

void kresli(QPainter& p, const QRect& kde, const QString& nazev, Vzhled v, double pruhlednost) {
  p.save();
  p.setOpacity(pruhlednost);
  p.setRenderHint(QPainter::Antialiasing);
  // The half-pixel inset puts the 1 wide pen on pixel centres, so the outline is crisp and stays
  // inside the rectangle.
  const QRectF r = QRectF(kde).adjusted(0.5, 0.5, -0.5, -0.5);
  p.setPen(QPen(barva(Styl::okrajKarty, v), 1));
  p.setBrush(Qt::NoBrush);
  p.drawRoundedRect(r, r.height() / 2, r.height() / 2);
  const QFont f = pismo(13, QFont::DemiBold);
  p.setFont(f);
  p.setPen(barva(Styl::text, v));
  // Everything except the text takes 40, so a capsule 122 wide leaves 82 for it. Below 40 the
  // width becomes 0 instead of negative.
  const QRect text(kde.left() + 12, kde.top(), std::max(0, kde.width() - 12 - 6 - 10 - 12), kde.height());
  // (the measured width plus the 2 of slack)
  p.drawText(text, Qt::AlignVCenter | Qt::AlignLeft, QFontMetrics(f).elidedText(nazev, Qt::ElideRight, text.width()));
  kresliSymbol(p, QStringLiteral("chevron.down"), QRectF(text.right() + 6, kde.top(), 10, kde.height()), 9,
               VahaSymbolu::tucna, barva(Styl::vedlejsi, v));
  p.restore();
}

}  // namespace kapsleOrg

QString nazevKapsle(const OrgVyber& v) {
  const auto a = v.aktivniPolozka();
  return a ? qText(a->nazev) : QStringLiteral("Organizace");
}

// ---- OrgKapsle ----

OrgKapsle::OrgKapsle(OrgVyber& v, QWidget* rodic) : QWidget(rodic), v_(v), vzhled_(vzhledPlochy()) {
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  // The chooser is held by reference and has to outlive the widget. With this as the context, the
  // connection ends when the widget goes first.
  connect(&v_, &OrgVyber::zmeneno, this, [this] {
    updateGeometry();
    update();
  });
}

void OrgKapsle::nastavVzhled(Vzhled v) {
  vzhled_ = v;
  update();
}

QSize OrgKapsle::sizeHint() const { return kapsleOrg::velikost(nazev()); }

void OrgKapsle::paintEvent(QPaintEvent*) {
  QPainter p(this);
  kapsleOrg::kresli(p, rect(), nazev(), vzhled_);
}

// ---- OrgNabidka ----

OrgNabidka::OrgNabidka(OrgVyber& v, QWidget* rodic) : QWidget(rodic), v_(v), vzhled_(vzhledPlochy()) {
  // Without tracking, Qt sends move events only while a mouse button is held, and the highlight
  // would not follow the pointer.
  setMouseTracking(true);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  setFocusPolicy(Qt::NoFocus);
  connect(&v_, &OrgVyber::zmeneno, this, [this] {
    updateGeometry();
    // updateGeometry only informs a layout; adjustSize also resizes the list where no layout
    // manages it.
    adjustSize();
    update();
  });
}

void OrgNabidka::nastavVzhled(Vzhled v) {
  vzhled_ = v;
  update();
}

// Three organisations give 2 * 5 + 3 * 32 + 2 * 2 = 110 high. The max keeps an empty list from
// subtracting a gap.
QSize OrgNabidka::sizeHint() const {
  const int n = static_cast<int>(v_.organizace().size());
  return {kSirka, 2 * kOkraj + n * kRadek + std::max(0, n - 1) * kMezera};
}

QRect OrgNabidka::radek(int i) const { return {kOkraj, kOkraj + i * (kRadek + kMezera), kSirka - 2 * kOkraj, kRadek}; }

// The border and the gaps belong to no row: row 0 covers y 5 to 36 and row 1 begins at 39, so y 38
// gives -1.
int OrgNabidka::radekNa(QPoint bod) const {
  for (int i = 0; i < static_cast<int>(v_.organizace().size()); ++i)
    if (radek(i).contains(bod)) return i;
  return -1;
}

// The list can be hidden while the pointer is on a row, so a highlight left from the last showing
// is dropped.
void OrgNabidka::showEvent(QShowEvent*) { nad_.reset(); }

void OrgNabidka::mouseMoveEvent(QMouseEvent* e) {
  const int i = radekNa(e->position().toPoint());
  // The hover is kept as an id, not an index, so it stays with its organisation when the list is
  // reordered.
  std::optional<std::string> novy;
  if (i >= 0) novy = v_.organizace()[static_cast<std::size_t>(i)].id;
  if (novy != nad_) {
    nad_ = novy;
    update();
  }
}

void OrgNabidka::leaveEvent(QEvent*) {
  nad_.reset();
  update();
}

void OrgNabidka::mouseReleaseEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) return;
  const int i = radekNa(e->position().toPoint());
  if (i < 0) return;
  const OrgPolozka polozka = v_.organizace()[static_cast<std::size_t>(i)];  // a copy: the choice may reload
  v_.vyber(polozka);
}

void OrgNabidka::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF karta = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  p.setPen(QPen(barva(Styl::okrajKarty, vzhled_), 1));
  p.setBrush(barva(Styl::karta, vzhled_));
  p.drawRoundedRect(karta, 11, 11);
  const auto& org = v_.organizace();
  for (int i = 0; i < static_cast<int>(org.size()); ++i) {
    const OrgPolozka& o = org[static_cast<std::size_t>(i)];
    const QRect r = radek(i);
    if (nad_ && *nad_ == o.id) {
      p.setPen(Qt::NoPen);
      p.setBrush(barva(Styl::vyber, vzhled_));
      p.drawRoundedRect(QRectF(r), 7, 7);
    }
    const bool aktivni = v_.aktivni() && *v_.aktivni() == o.id;
    const QRect fajfka(r.left() + 10, r.top(), 14, r.height());
    if (aktivni)
      kresliSymbol(p, QStringLiteral("checkmark"), QRectF(fajfka), 11, VahaSymbolu::polotucna, barva(Styl::text, vzhled_));
    const QFont roleFont = pismo(12);
    const QString role = qText(Role::nazev(o.role));
    // The role is measured first because the name gets whatever width is left over.
    const int sirkaRole = QFontMetrics(roleFont).horizontalAdvance(role);
    const QRect roleR(r.right() - 10 - sirkaRole, r.top(), sirkaRole, r.height());
    p.setFont(roleFont);
    p.setPen(barva(Styl::vedlejsi, vzhled_));
    p.drawText(roleR, Qt::AlignVCenter | Qt::AlignRight, role);
    const QFont f = pismo(13);
    p.setFont(f);
    p.setPen(barva(Styl::text, vzhled_));
    // QRect::right() is the last pixel inside, hence the extra 1. In a row from x 5 to 264 with a
    // role 50 wide, the check mark ends at 28 and the role starts at 204. The name then starts at
    // 39 and is 153 wide, which leaves 12 free before the role.
    const QRect jmeno(fajfka.right() + 1 + 10, r.top(), std::max(0, roleR.left() - 12 - fajfka.right() - 11), r.height());
    p.drawText(jmeno, Qt::AlignVCenter | Qt::AlignLeft,
               QFontMetrics(f).elidedText(qText(o.nazev), Qt::ElideRight, jmeno.width()));
  }
}

// ---- OrgPrepinac ----

OrgPrepinac::OrgPrepinac(OrgVyber& v, QWidget* rodic) : QAbstractButton(rodic), v_(v), vzhled_(vzhledPlochy()) {
  setToolTip(QStringLiteral("Organizace"));
  setCursor(Qt::PointingHandCursor);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  connect(this, &QAbstractButton::clicked, this, [this] { v_.nastavOtevreno(!v_.otevreno()); });
  connect(&v_, &OrgVyber::zmeneno, this, [this] { poZmene(); });
  poZmene();
}

// ramecek_ is a QPointer, so it is null if the popup has already been destroyed, and deleting null
// does nothing.
OrgPrepinac::~OrgPrepinac() { delete ramecek_; }

void OrgPrepinac::nastavVzhled(Vzhled v) {
  vzhled_ = v;
  if (nabidka_) nabidka_->nastavVzhled(v);
  update();
}

QSize OrgPrepinac::sizeHint() const { return kapsleOrg::velikost(nazevKapsle(v_)); }

OrgNabidka* OrgPrepinac::nabidka() const { return ramecek_ && ramecek_->isVisible() ? nabidka_ : nullptr; }

void OrgPrepinac::paintEvent(QPaintEvent*) {
  QPainter p(this);
  kapsleOrg::kresli(p, rect(), nazevKapsle(v_), vzhled_, isDown() ? 0.7 : 1.0);
}

// poZmene opens the list only while the button is visible, so a flag set earlier has to be looked
// at again once it appears.
void OrgPrepinac::showEvent(QShowEvent*) { poZmene(); }

void OrgPrepinac::poZmene() {
  // With one organisation or none there is nothing to switch to.
  const bool vice = v_.organizace().size() >= 2;
  // Qt shows a child that was never explicitly hidden along with its parent, so the first hide
  // must be an explicit call even if the button is not on screen yet. After that, setVisible runs
  // only when the wanted state differs, which also ends the nested call coming from showEvent. The
  // last condition keeps a button without a parent from opening as a window.
  if ((isHidden() == vice || !testAttribute(Qt::WA_WState_ExplicitShowHide)) && (parentWidget() || !vice))
    setVisible(vice);
  updateGeometry();
  update();
  // isVisible is false while any ancestor is hidden, so no list opens over a page that is not
  // shown.
  const bool ukazat = v_.otevreno() && vice && isVisible();
  if (ukazat && !nabidka()) {
    if (!ramecek_) {
      nabidka_ = new OrgNabidka(v_);
      ramecek_ = new Vyskakovaci(this, nabidka_);
      // Without this the flag would stay true after the popup closed itself, and the next click
      // would only turn it off.
      ramecek_->zavreno = [this] { v_.nastavOtevreno(false); };
    }
    // The list starts with the desktop's look, so the button's own look is handed over at each
    // opening.
    nabidka_->nastavVzhled(vzhled_);
    ramecek_->umisti();
  } else if (!ukazat && nabidka()) {
    ramecek_->hide();
  }
}

}  // namespace tyrka
