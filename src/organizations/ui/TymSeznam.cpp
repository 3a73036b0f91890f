#include "organizations/ui/TymSeznam.h"

#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QPainter>
#include <QProgressBar>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include "ui-kit/StylKnihovny.h"
#include "organizations/ui/TextQt.h"
#include "organizations/OrgVyber.h"
#include "organizations/ui/PresunDoOrg.h"
#include "ui-kit/Ikony.h"
#include "ui-kit/StylKit.h"

namespace tyrka {

namespace {

using stylKnihovny::barva;
using stylKnihovny::pismo;

constexpr int kRadekVyska = 11 + 16 + 4 + 15 + 11;

}  // namespace

// ---- ModelTymu ----

void ModelTymu::nastav(const std::vector<TymNahravka>& nahravky, QDate dnes) {
  beginResetModel();
  nahravky_ = nahravky;
  radky_.clear();
  bool prvni = true;
  for (const SkupinaTymu& s : skupinyTymu(nahravky_, dnes)) {
    radky_.push_back({true, prvni, s.nazev, 0});
    prvni = false;
    for (std::size_t i : s.polozky) radky_.push_back({false, false, {}, i});
  }
  endResetModel();
}

int ModelTymu::radekKlice(const std::string& klic) const {
  for (std::size_t r = 0; r < radky_.size(); ++r)
    if (!radky_[r].nadpis && nahravky_[radky_[r].nahravka].klic() == klic) return static_cast<int>(r);
  return -1;
}

int ModelTymu::rowCount(const QModelIndex& rodic) const {
  return rodic.isValid() ? 0 : static_cast<int>(radky_.size());
}

QVariant ModelTymu::data(const QModelIndex& i, int role) const {
  if (!i.isValid() || i.row() >= rowCount()) return {};
  const Radek& r = radek(i.row());
  switch (role) {
    case Qt::DisplayRole:
      return r.nadpis ? qText(r.text) : qText(nahravky_[r.nahravka].nazev);
    case jeNadpis:
      return r.nadpis;
    case prvniNadpis:
      return r.prvni;
    case indexNahravky:
      return static_cast<qulonglong>(r.nahravka);
    default:
      return {};
  }
}

Qt::ItemFlags ModelTymu::flags(const QModelIndex& i) const {
  if (!i.isValid()) return Qt::NoItemFlags;
  return radek(i.row()).nadpis ? Qt::ItemIsEnabled : Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

// ---- the rows' drawing ----

class TymSeznam::Kresleni final : public QStyledItemDelegate {
 public:
  explicit Kresleni(TymSeznam& seznam) : QStyledItemDelegate(&seznam), s_(seznam) {}

  QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex& i) const override {
    if (i.data(ModelTymu::jeNadpis).toBool()) return {200, (i.data(ModelTymu::prvniNadpis).toBool() ? 2 : 14) + 14 + 4 + 2};
    return {200, kRadekVyska + 2};
  }

  void paint(QPainter* p, const QStyleOptionViewItem& o, const QModelIndex& i) const override {
    const Vzhled v = s_.vzhled();
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    const QRect r = o.rect.adjusted(8, 0, -8, -2);
    if (i.data(ModelTymu::jeNadpis).toBool()) {
      p->setFont(pismo(11, QFont::Medium));
      p->setPen(barva(Styl::vedlejsi, v));
      p->drawText(QRect(r.left() + 10, r.bottom() - 4 - 14, r.width() - 10, 14), Qt::AlignLeft | Qt::AlignVCenter,
                  i.data(Qt::DisplayRole).toString());
      p->restore();
      return;
    }
    const auto& model = s_.model_;
    const TymNahravka& n = model.nahravky()[i.data(ModelTymu::indexNahravky).toULongLong()];
    const auto& vybrana = s_.vybrana_();
    const bool vybrany = vybrana && vybrana->klic() == n.klic();
    if (vybrany) {
      p->setPen(Qt::NoPen);
      p->setBrush(barva(Styl::vyber, v));
      p->drawRoundedRect(QRectF(r), 10, 10);
    }
    const QRect obsah = r.adjusted(10, 11, -10, -11);
    kresliSymbol(*p, n.druh == "video" ? QStringLiteral("video.fill") : QStringLiteral("waveform"),
                 QRectF(obsah.left(), obsah.top(), 18, obsah.height()), 12, VahaSymbolu::stredni,
                 barva(Styl::vedlejsi, v));
    const int x = obsah.left() + 18 + 10;
    const int sirka = obsah.right() - x;
    QFont titul = pismo(13, vybrany ? QFont::Medium : QFont::Normal);
    p->setFont(titul);
    p->setPen(barva(Styl::text, v));
    p->drawText(QRect(x, obsah.top(), sirka, 16), Qt::AlignLeft | Qt::AlignVCenter,
                QFontMetrics(titul).elidedText(qText(n.nazev), Qt::ElideRight, sirka));
    int x2 = x;
    const int y2 = obsah.top() + 16 + 4;
    if (n.sdilenoSeMnou.value_or(false)) {
      const QFont f = pismo(10, QFont::Medium);
      const QString t = QStringLiteral("Sdíleno");
      const int w = QFontMetrics(f).horizontalAdvance(t) + 12;
      const QRectF odznak(x2 + 0.5, y2 + 0.5, w, 15);
      p->setPen(QPen(barva(Styl::okrajKarty, v), 1));
      p->setBrush(Qt::NoBrush);
      p->drawRoundedRect(odznak, 7.5, 7.5);
      p->setFont(f);
      p->setPen(barva(Styl::vedlejsi, v));
      p->drawText(odznak, Qt::AlignCenter, t);
      x2 += w + 6;
    }
    const QFont f = pismo(11);
    p->setFont(f);
    p->setPen(barva(Styl::vedlejsi, v));
    p->drawText(QRect(x2, y2, obsah.right() - x2, 15), Qt::AlignLeft | Qt::AlignVCenter,
                QFontMetrics(f).elidedText(qText(podtitulekTymu(n)), Qt::ElideRight, obsah.right() - x2));
    p->restore();
  }

 private:
  TymSeznam& s_;
};

// ---- TymSeznam ----

TymSeznam::TymSeznam(TymData& data, std::function<const std::optional<TymNahravka>&()> vybrana,
                     std::function<void(const TymNahravka&)> vyber, OrgVyber* orgVyber, QWidget* rodic)
    : QWidget(rodic),
      data_(data),
      vybrana_(std::move(vybrana)),
      vyber_(std::move(vyber)),
      orgVyber_(orgVyber),
      vzhled_(vzhledPlochy()) {
  auto* l = new QVBoxLayout(this);
  l->setContentsMargins(0, 0, 0, 0);
  l->setSpacing(0);
  chyba_ = new QLabel(this);
  chyba_->setWordWrap(true);
  chyba_->setTextFormat(Qt::PlainText);
  chyba_->setFont(pismo(13));
  chyba_->setContentsMargins(18, 10, 18, 10);
  l->addWidget(chyba_);
  auto* prubeh = new QProgressBar(this);
  prubeh->setRange(0, 0);
  prubeh->setTextVisible(false);
  prubeh->setFixedSize(64, 4);
  prubeh_ = new QWidget(this);
  auto* pl = new QHBoxLayout(prubeh_);
  pl->setContentsMargins(20, 20, 20, 20);
  pl->addWidget(prubeh, 0, Qt::AlignCenter);
  l->addWidget(prubeh_);
  pohled_ = new QListView(this);
  pohled_->setModel(&model_);
  kresleni_ = new Kresleni(*this);
  pohled_->setItemDelegate(kresleni_);
  pohled_->setFrameShape(QFrame::NoFrame);
  pohled_->setSelectionMode(QAbstractItemView::NoSelection);
  pohled_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  pohled_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  pohled_->setUniformItemSizes(false);
  pohled_->setAttribute(Qt::WA_MacShowFocusRect, false);
  pohled_->setFocusPolicy(Qt::StrongFocus);
  pohled_->setContextMenuPolicy(Qt::CustomContextMenu);
  pohled_->viewport()->setAutoFillBackground(false);
  pohled_->installEventFilter(this);
  l->addWidget(pohled_, 1);
  setFocusProxy(pohled_);
  connect(pohled_, &QListView::clicked, this, [this](const QModelIndex& i) {
    if (i.data(ModelTymu::jeNadpis).toBool()) return;
    vyber_(model_.nahravky()[i.data(ModelTymu::indexNahravky).toULongLong()]);
  });
  connect(pohled_, &QWidget::customContextMenuRequested, this, [this](QPoint kde) {
    const QModelIndex i = pohled_->indexAt(kde);
    if (!i.isValid() || i.data(ModelTymu::jeNadpis).toBool() || !orgVyber_) return;
    const TymNahravka n = model_.nahravky()[i.data(ModelTymu::indexNahravky).toULongLong()];
    QMenu menu(this);
    PresunDoOrg::pridejDoMenu(menu, *orgVyber_, {n.klicPresunu()});
    if (!menu.isEmpty()) menu.exec(pohled_->viewport()->mapToGlobal(kde));
  });
  connect(&data_, &TymData::zmeneno, this, [this] { obnov(); });
  nastavVzhled(vzhled_);
  obnov();
}

TymSeznam::~TymSeznam() = default;

void TymSeznam::nastavVzhled(Vzhled v) {
  vzhled_ = v;
  QPalette p = chyba_->palette();
  p.setColor(QPalette::WindowText, barva(Styl::vedlejsi, v));
  chyba_->setPalette(p);
  pohled_->setStyleSheet(
      QStringLiteral("QListView { background: transparent; }"
                     "QScrollBar:vertical { background: transparent; width: 8px; margin: 2px; }"
                     "QScrollBar::handle:vertical { background: %1; border-radius: 2px; min-height: 24px; }"
                     "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }"
                     "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: transparent; }")
          .arg(barva(Styl::okrajKarty, v).name()));
  pohled_->viewport()->update();
  update();
}

void TymSeznam::obnov() {
  const bool chyba = data_.chyba() && data_.nahravky().empty();
  chyba_->setText(chyba ? qText(*data_.chyba()) : QString());
  chyba_->setVisible(chyba);
  prubeh_->setVisible(!chyba && !data_.nacteno());
  if (model_.nahravky().size() != data_.nahravky().size() ||
      !std::equal(model_.nahravky().begin(), model_.nahravky().end(), data_.nahravky().begin(),
                  [](const TymNahravka& a, const TymNahravka& b) {
                    return a == b && a.autor == b.autor && a.delka == b.delka && a.zacatek == b.zacatek &&
                           a.druh == b.druh && a.sdilenoSeMnou == b.sdilenoSeMnou;
                  })) {
    const int posun = pohled_->verticalScrollBar()->value();
    model_.nastav(data_.nahravky(), QDate::currentDate());
    pohled_->verticalScrollBar()->setValue(posun);
  }
  pohled_->viewport()->update();
}

void TymSeznam::obnovVyber() { pohled_->viewport()->update(); }

QString TymSeznam::stavText() const { return chyba_->isVisibleTo(this) ? chyba_->text() : QString(); }

bool TymSeznam::nacita() const { return prubeh_->isVisibleTo(this); }

bool TymSeznam::posunVyber(int krok) {
  const auto cil = posunVyberTymu(model_.nahravky(), vybrana_(), krok);
  if (!cil) return false;
  const TymNahravka n = model_.nahravky()[*cil];
  vyber_(n);
  const int r = model_.radekKlice(n.klic());
  if (r >= 0) pohled_->scrollTo(model_.index(r), QAbstractItemView::EnsureVisible);
  pohled_->viewport()->update();
  return true;
}

bool TymSeznam::eventFilter(QObject* o, QEvent* e) {
  if (o == pohled_ && e->type() == QEvent::KeyPress) {
    const int k = static_cast<QKeyEvent*>(e)->key();
    if (k == Qt::Key_Down || k == Qt::Key_Up) {
      if (posunVyber(k == Qt::Key_Down ? 1 : -1)) return true;
      e->ignore();
      return false;
    }
  }
  return QWidget::eventFilter(o, e);
}

void TymSeznam::paintEvent(QPaintEvent*) {}

}  // namespace tyrka
