#include "library/ui/SeznamNahravek.h"

#include <QContextMenuEvent>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QTimer>
#include <QToolTip>

#include "ui-kit/StylKnihovny.h"
#include "ui-kit/Ikony.h"
#include "ui-kit/StylKit.h"

namespace tyrka {

namespace {

using stylKnihovny::barva;
using stylKnihovny::pismo;

// The list's inset inside its column, the space between rows, and a row's padding.
constexpr int kOkraj = 8;
constexpr int kMezera = 2;
constexpr int kVodorovne = 10;
constexpr int kSvisle = 11;

bool maTecku(const std::string& stav) { return !stav.empty() && stav != "Přepsáno"; }

int vyskaRadku() {
  return kSvisle + QFontMetrics(pismo(13, QFont::Medium)).height() + 4 + QFontMetrics(pismo(11)).height() + kSvisle;
}

int vyskaHlavicky(bool prvni) { return (prvni ? 2 : 14) + QFontMetrics(pismo(11, QFont::Medium)).height() + 4; }

class KresleniRadku final : public QStyledItemDelegate {
 public:
  explicit KresleniRadku(SeznamNahravek& seznam) : QStyledItemDelegate(&seznam), seznam_(seznam) {}

  QSize sizeHint(const QStyleOptionViewItem& volby, const QModelIndex& index) const override {
    const auto& r = seznam_.model().radek(index.row());
    return {volby.rect.width(), (r.hlavicka ? vyskaHlavicky(r.prvni) : vyskaRadku()) + kMezera};
  }

  void paint(QPainter* p, const QStyleOptionViewItem& volby, const QModelIndex& index) const override {
    const Vzhled v = seznam_.vzhled();
    const auto& r = seznam_.model().radek(index.row());
    const QRect plocha = volby.rect.adjusted(kOkraj, 0, -kOkraj, -kMezera);
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    if (r.hlavicka) {
      p->setFont(pismo(11, QFont::Medium));
      p->setPen(barva(Styl::vedlejsi, v));
      const QRect text = plocha.adjusted(10, r.prvni ? 2 : 14, 0, -4);
      p->drawText(text, Qt::AlignLeft | Qt::AlignBottom | Qt::TextSingleLine, QString::fromStdString(r.nazev));
      p->restore();
      return;
    }
    const bool vybrany = seznam_.model().vybrany(index.row());
    if (vybrany) {
      QPainterPath tvar;
      tvar.addRoundedRect(QRectF(plocha), 10, 10);
      p->fillPath(tvar, barva(Styl::vyber, v));
    }
    const QRect vnitrek = plocha.adjusted(kVodorovne, kSvisle, -kVodorovne, -kSvisle);
    kresliSymbol(*p, r.n.jeVideo() ? QStringLiteral("video.fill") : QStringLiteral("waveform"),
                 QRectF(vnitrek.left(), vnitrek.top(), 18, vnitrek.height()), 12, VahaSymbolu::stredni,
                 barva(Styl::vedlejsi, v));
    int vpravo = vnitrek.right();
    if (maTecku(r.stav)) {
      const QRect ctverec(vnitrek.right() - 17, vnitrek.center().y() - 9, 18, 18);
      p->setPen(Qt::NoPen);
      p->setBrush(barva(Styl::vedlejsi, v));
      p->drawEllipse(QRectF(ctverec).center(), 3, 3);
      vpravo = ctverec.left() - 10;
    }
    const int vlevo = vnitrek.left() + 18 + 10;
    const QFont fNadpis = pismo(13, vybrany ? QFont::Medium : QFont::Normal);
    const QFont fPod = pismo(11);
    const int h1 = QFontMetrics(fNadpis).height();
    const int h2 = QFontMetrics(fPod).height();
    const int sirka = std::max(0, vpravo - vlevo);
    p->setFont(fNadpis);
    p->setPen(barva(Styl::text, v));
    p->drawText(QRect(vlevo, vnitrek.top(), sirka, h1), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                QFontMetrics(fNadpis).elidedText(QString::fromStdString(r.nadpis), Qt::ElideRight, sirka));
    p->setFont(fPod);
    p->setPen(barva(Styl::vedlejsi, v));
    p->drawText(QRect(vlevo, vnitrek.top() + h1 + 4, sirka, h2), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                QFontMetrics(fPod).elidedText(QString::fromStdString(r.podtitulek), Qt::ElideRight, sirka));
    p->restore();
  }

 private:
  SeznamNahravek& seznam_;
};

}  // namespace

// ---- ModelSeznamu ----

void ModelSeznamu::nastav(const std::vector<SkupinaDne>& skupiny) {
  std::vector<Radek> nove;
  bool prvni = true;
  for (const SkupinaDne& s : skupiny) {
    Radek den;
    den.hlavicka = true;
    den.prvni = prvni;
    den.nazev = s.nazev;
    nove.push_back(std::move(den));
    prvni = false;
    for (const Nahravka& n : s.polozky) {
      Radek r;
      r.n = n;
      r.nadpis = n.zobrazenyNadpis();
      r.podtitulek = podtitulek(n);
      r.stav = n.stav();
      nove.push_back(std::move(r));
    }
  }
  if (nove == radky_) return;
  beginResetModel();
  radky_ = std::move(nove);
  endResetModel();
}

void ModelSeznamu::nastavVybranou(const std::optional<Nahravka>& vybrana) {
  if (vybrana == vybrana_) return;
  vybrana_ = vybrana;
  if (!radky_.empty()) emit dataChanged(index(0), index(static_cast<int>(radky_.size()) - 1));
}

bool ModelSeznamu::vybrany(int i) const {
  const Radek& r = radek(i);
  return !r.hlavicka && vybrana_ && *vybrana_ == r.n;
}

int ModelSeznamu::radekNahravky(const std::filesystem::path& id) const {
  for (std::size_t i = 0; i < radky_.size(); ++i)
    if (!radky_[i].hlavicka && radky_[i].n.id == id) return static_cast<int>(i);
  return -1;
}

int ModelSeznamu::rowCount(const QModelIndex& rodic) const {
  return rodic.isValid() ? 0 : static_cast<int>(radky_.size());
}

QVariant ModelSeznamu::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= rowCount()) return {};
  const Radek& r = radek(index.row());
  if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole)
    return QString::fromStdString(r.hlavicka ? r.nazev : r.nadpis + ", " + r.podtitulek);
  return {};
}

// ---- SeznamNahravek ----

SeznamNahravek::SeznamNahravek(QWidget* rodic) : QListView(rodic), vzhled_(vzhledPlochy()) {
  setModel(&model_);
  setItemDelegate(new KresleniRadku(*this));
  setSelectionMode(QAbstractItemView::NoSelection);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setFrameShape(QFrame::NoFrame);
  setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setUniformItemSizes(false);
  setFocusPolicy(Qt::StrongFocus);
  setAttribute(Qt::WA_MacShowFocusRect, false);
  setViewportMargins(0, 0, 0, kOkraj);
  viewport()->setAutoFillBackground(false);
  setAutoFillBackground(false);
  setMouseTracking(true);
}

void SeznamNahravek::nastavVzhled(Vzhled v) {
  vzhled_ = v;
  verticalScrollBar()->setStyleSheet(stylKnihovny::posuvnik(v));
  viewport()->update();
}

void SeznamNahravek::ukazNahravku(const std::filesystem::path& id) {
  cekajici_ = id;
  pokusy_ = 0;
  ukazCekajici();
}

void SeznamNahravek::ukazCekajici() {
  if (!cekajici_) return;
  // Before the list has its size (a window still being laid out) any scroll would be measured against a
  // viewport of a few points and push the rows above out of view: the row waits for the size, looked at again
  // on the next turns of the event loop.
  if (!isVisible() || viewport()->height() < 2 * vyskaRadku()) {
    if (++pokusy_ <= 100)
      QTimer::singleShot(10, this, [this] { ukazCekajici(); });
    return;
  }
  const std::filesystem::path id = *cekajici_;
  cekajici_.reset();
  const int r = model_.radekNahravky(id);
  if (r < 0) return;
  // A new size only schedules the rows' layout and the scroll range: both must be the new ones first.
  executeDelayedItemsLayout();
  updateGeometries();
  scrollTo(model_.index(r), QAbstractItemView::EnsureVisible);
  // The first row of a day keeps its day's label in view when both fit.
  if (r > 0 && model_.radek(r - 1).hlavicka) {
    const QRect nadpis = visualRect(model_.index(r - 1));
    const QRect radek = visualRect(model_.index(r));
    if (radek.bottom() - nadpis.top() < viewport()->height()) scrollTo(model_.index(r - 1), QAbstractItemView::EnsureVisible);
  }
}

QRect SeznamNahravek::obdelnikRadku(int radek) const { return visualRect(model_.index(radek)); }

QRect SeznamNahravek::ctverecTecky(int radek) const {
  const QRect plocha = obdelnikRadku(radek).adjusted(kOkraj, 0, -kOkraj, -kMezera);
  const QRect vnitrek = plocha.adjusted(kVodorovne, kSvisle, -kVodorovne, -kSvisle);
  return {vnitrek.right() - 17, vnitrek.center().y() - 9, 18, 18};
}

void SeznamNahravek::keyPressEvent(QKeyEvent* udalost) {
  const bool bezModifikatoru = !(udalost->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
  if (bezModifikatoru && (udalost->key() == Qt::Key_Down || udalost->key() == Qt::Key_Up)) {
    if (naSipku && naSipku(udalost->key() == Qt::Key_Down ? +1 : -1)) {
      udalost->accept();
      return;
    }
    udalost->ignore();
    return;
  }
  // Every other key passes on to the window (Space, the side arrows and Escape are the window's).
  udalost->ignore();
}

void SeznamNahravek::mousePressEvent(QMouseEvent* udalost) {
  setFocus(Qt::MouseFocusReason);
  const QModelIndex i = indexAt(udalost->pos());
  if (udalost->button() == Qt::LeftButton && i.isValid() && !model_.radek(i.row()).hlavicka && naKlik)
    naKlik(model_.radek(i.row()).n);
  udalost->accept();
}

void SeznamNahravek::mouseDoubleClickEvent(QMouseEvent* udalost) { udalost->accept(); }

void SeznamNahravek::contextMenuEvent(QContextMenuEvent* udalost) {
  const QModelIndex i = indexAt(viewport()->mapFrom(this, udalost->pos()));
  if (i.isValid() && !model_.radek(i.row()).hlavicka && naMenu) naMenu(model_.radek(i.row()).n, udalost->globalPos());
  udalost->accept();
}

bool SeznamNahravek::viewportEvent(QEvent* udalost) {
  if (udalost->type() == QEvent::ToolTip) {
    auto* h = static_cast<QHelpEvent*>(udalost);
    const QModelIndex i = indexAt(h->pos());
    if (i.isValid() && !model_.radek(i.row()).hlavicka && maTecku(model_.radek(i.row()).stav) &&
        ctverecTecky(i.row()).contains(h->pos())) {
      QToolTip::showText(h->globalPos(), QString::fromStdString(model_.radek(i.row()).stav), viewport(),
                         ctverecTecky(i.row()));
    } else {
      QToolTip::hideText();
    }
    return true;
  }
  return QListView::viewportEvent(udalost);
}

}  // namespace tyrka
