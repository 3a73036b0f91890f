/*
 * Builds the dictionary screen in code and keeps it in step with the SlovnikData it refers to.
 * User input goes into the data: typed text is stored directly in its `diktat`, and the buttons
 * call its methods. Changes come back through the single callback `zmeneno`, which runs obnov() to
 * reload the editor, save button, message and rule list. The constructor therefore creates the
 * widgets and connections first, then installs the callback and fills the screen once. The helpers
 * at the top supply colours, fonts, drawn symbols and cards.
 */
#include "speech/ui/SlovnikView.h"

#include "ui-kit/StylKit.h"
#include "speech/ui/VkladaniTextu.h"

#include <QAbstractButton>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QVBoxLayout>

namespace tyrka {

namespace {

// QColor::fromRgb(QRgb) ignores alpha, so these colours are opaque; css() relies on that, because
// name() writes just "#rrggbb".
QColor barva(const DvojiBarva& b, Vzhled v) { return QColor::fromRgb(b.pro(v)); }

QString css(const DvojiBarva& b, Vzhled v) { return barva(b, v).name(); }

QFont pismo(double pt, QFont::Weight vaha = QFont::Normal) {
  QFont f;
  f.setPointSizeF(pt);
  f.setWeight(vaha);
  return f;
}

// The screen's three symbols, drawn: "arrow.right", "trash" and the back chevron.
class Symbol final : public QAbstractButton {
 public:
  enum Druh { sipka, kos, zpet };
  Symbol(Druh druh, QColor barva, double velikost_pt, QWidget* rodic = nullptr)
      : QAbstractButton(rodic), druh_(druh), barva_(barva), velikost_(velikost_pt) {
    // The box leaves room around the drawing and gives clickable symbols 8 px more width: at 14
    // pt, 14 * 1.6 = 22.4 is cut to 22, plus 4 makes 26, so `zpet` is 34 x 26 and a `sipka` would
    // be 26 x 26.
    const int strana = static_cast<int>(velikost_pt * 1.6) + 4;
    setFixedSize(druh == sipka ? strana : strana + 8, strana);
    // The arrow is mere decoration in this screen: nothing is connected to its click, so it keeps
    // the ordinary cursor.
    setCursor(druh == sipka ? Qt::ArrowCursor : Qt::PointingHandCursor);
    // Clicking a symbol leaves the keyboard focus where it was, for instance in the editor.
    setFocusPolicy(Qt::NoFocus);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The stroke grows with the symbol but stays at least 1.2 wide: 14 pt gives about 1.56, while
    // 10 pt would give 1.11 and is raised to 1.2.
    QPen pero(barva_, std::max(1.2, velikost_ / 9.0), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pero);
    const QPointF c = QRectF(rect()).center();
    // Half the nominal size is the unit for every shape below, so all three scale together around
    // the centre.
    const double s = velikost_ / 2.0;
    if (druh_ == sipka) {
      p.drawLine(QPointF(c.x() - s, c.y()), QPointF(c.x() + s, c.y()));
      p.drawPolyline(QPolygonF{{c.x() + s * 0.35, c.y() - s * 0.6}, {c.x() + s, c.y()}, {c.x() + s * 0.35, c.y() + s * 0.6}});
    } else if (druh_ == zpet) {
      p.drawPolyline(QPolygonF{{c.x() + s * 0.3, c.y() - s * 0.8}, {c.x() - s * 0.4, c.y()}, {c.x() + s * 0.3, c.y() + s * 0.8}});
    } else {
      const QRectF telo(c.x() - s * 0.7, c.y() - s * 0.55, s * 1.4, s * 1.55);
      QPainterPath cesta;
      cesta.moveTo(telo.topLeft());
      cesta.lineTo(telo.left() + s * 0.1, telo.bottom());
      cesta.lineTo(telo.right() - s * 0.1, telo.bottom());
      cesta.lineTo(telo.topRight());
      // The path is left open at the top; the wider lid line drawn next closes it.
      p.drawPath(cesta);
      p.drawLine(QPointF(c.x() - s, telo.top()), QPointF(c.x() + s, telo.top()));
      p.drawLine(QPointF(c.x() - s * 0.3, telo.top() - s * 0.3), QPointF(c.x() + s * 0.3, telo.top() - s * 0.3));
      p.drawLine(QPointF(c.x(), telo.top() + s * 0.35), QPointF(c.x(), telo.bottom() - s * 0.3));
    }
    if (isDown()) p.fillRect(rect(), QColor(128, 128, 128, 40));
  }

 private:
  Druh druh_;
  QColor barva_;
  double velikost_;
};

// A titled card: the title above, the content in a rounded card.
QWidget* karta(const QString& nadpis, QWidget* obsah, Vzhled v) {
  // The widgets start without a parent and the layouts adopt them, `obsah` included. The returned
  // card has no owner until the caller puts it into a layout.
  auto* obal = new QWidget;
  auto* sloupec = new QVBoxLayout(obal);
  sloupec->setContentsMargins(0, 0, 0, 0);
  sloupec->setSpacing(6);
  auto* titulek = new QLabel(nadpis);
  titulek->setFont(pismo(13, QFont::DemiBold));
  titulek->setStyleSheet("color: " + css(Styl::text, v) + ";");
  sloupec->addWidget(titulek);
  auto* ram = new QFrame;
  // The style below selects by this name, so the border and background apply to the frame and do
  // not cascade to the labels and fields inside.
  ram->setObjectName("karta");
  ram->setStyleSheet("#karta { background: " + css(Styl::karta, v) + "; border: 1px solid " + css(Styl::okrajKarty, v) +
                     "; border-radius: 12px; }");
  auto* vnitrek = new QVBoxLayout(ram);
  // Only the sides are padded here; the content brings its own vertical margins, which lets the
  // rule separators sit flush with the rows.
  vnitrek->setContentsMargins(14, 0, 14, 0);
  vnitrek->addWidget(obsah);
  sloupec->addWidget(ram);
  return obal;
}

QLineEdit* pole(const QString& napoveda, Vzhled v) {
  auto* e = new QLineEdit;
  e->setPlaceholderText(napoveda);
  e->setFixedHeight(32);
  e->setFont(pismo(13));
  e->setFrame(false);
  e->setStyleSheet("QLineEdit { background: " + css(Styl::plocha, v) + "; color: " + css(Styl::text, v) +
                   "; border: none; border-radius: 10px; padding: 0 10px; }");
  return e;
}

}  // namespace

// `data` is held by reference and must outlive the view, whose destructor still writes to it.
// Since `zmeneno` is one slot, use one view per data object at a time. The appearance is read once
// here and baked into the style sheets.
SlovnikView::SlovnikView(SlovnikData& data, std::function<void()> zpet, QWidget* rodic)
    : QWidget(rodic), data_(data), zpet_(std::move(zpet)), vzhled_(vzhledPlochy()) {
  const Vzhled v = vzhled_;
  setAutoFillBackground(true);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, barva(Styl::pozadi, v));
  pal.setColor(QPalette::WindowText, barva(Styl::text, v));
  pal.setColor(QPalette::Text, barva(Styl::text, v));
  setPalette(pal);
  setFont(pismo(13));
  // Lets the view itself hold the focus, so Esc reaches keyPressEvent() even when no field is
  // active.
  setFocusPolicy(Qt::StrongFocus);

  auto* hlavni = new QVBoxLayout(this);
  hlavni->setContentsMargins(0, 0, 0, 0);
  hlavni->setSpacing(0);

  // The top bar: back at the leading edge, the title in the centre.
  auto* horni = new QWidget;
  auto* horniRada = new QHBoxLayout(horni);
  horniRada->setContentsMargins(12, 4, 12, 14);
  auto* zpetTl = new Symbol(Symbol::zpet, barva(Styl::text, v), 14);
  zpetTl->setToolTip("Zpět (Esc)");
  connect(zpetTl, &QAbstractButton::clicked, this, [this] {
    if (zpet_) zpet_();
  });
  auto* nazev = new QLabel("Slovník a opravy");
  nazev->setFont(pismo(13, QFont::Medium));
  nazev->setAlignment(Qt::AlignCenter);
  horniRada->addWidget(zpetTl);
  horniRada->addWidget(nazev, 1);
  // Balances the back button with an equal gap (34 px) on the right, so the title is centred in
  // the bar and not just in the remaining space.
  horniRada->addSpacing(zpetTl->width());
  hlavni->addWidget(horni);

  auto* posuv = new QScrollArea;
  posuv->setFrameShape(QFrame::NoFrame);
  posuv->setWidgetResizable(true);
  posuv->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  posuv->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  posuv->viewport()->setAutoFillBackground(false);
  auto* plocha = new QWidget;
  plocha->setAutoFillBackground(false);
  auto* vystred = new QHBoxLayout(plocha);
  vystred->setContentsMargins(0, 8, 0, 24);
  auto* sloupecW = new QWidget;
  sloupecW->setFixedWidth(520);
  auto* sloupec = new QVBoxLayout(sloupecW);
  sloupec->setContentsMargins(0, 0, 0, 0);
  sloupec->setSpacing(22);
  vystred->addStretch(1);
  vystred->addWidget(sloupecW, 0, Qt::AlignTop);
  vystred->addStretch(1);
  posuv->setWidget(plocha);
  hlavni->addWidget(posuv, 1);

  // "Poslední diktát"
  auto* diktatW = new QWidget;
  auto* diktatL = new QVBoxLayout(diktatW);
  diktatL->setContentsMargins(0, 12, 0, 0);
  diktatL->setSpacing(0);
  editor_ = new QPlainTextEdit;
  editor_->setFont(pismo(13));
  editor_->setFixedHeight(90);
  editor_->setFrameShape(QFrame::NoFrame);
  editor_->setStyleSheet("QPlainTextEdit { background: transparent; color: " + css(Styl::text, v) + "; }");
  diktatL->addWidget(editor_);
  auto* rada = new QHBoxLayout;
  rada->setContentsMargins(0, 10, 0, 10);
  rada->setSpacing(10);
  ulozit_ = new TlacitkoStyl("Uložit opravy");
  ulozit_->hlavni = true;
  ulozit_->nastavVzhled(v);
  hlaska_ = new QLabel;
  hlaska_->setFont(pismo(12));
  hlaska_->setWordWrap(true);
  hlaska_->setStyleSheet("color: " + css(Styl::vedlejsi, v) + ";");
  rada->addWidget(ulozit_);
  rada->addWidget(hlaska_, 1);
  diktatL->addLayout(rada);
  sloupec->addWidget(karta("Poslední diktát", diktatW, v));

  // "Opravy"
  auto* opravyW = new QWidget;
  auto* opravyL = new QVBoxLayout(opravyW);
  opravyL->setContentsMargins(0, 0, 0, 0);
  opravyL->setSpacing(0);
  auto* vstup = new QHBoxLayout;
  vstup->setContentsMargins(0, 10, 0, 10);
  vstup->setSpacing(8);
  noveZ_ = pole("Co týrka píše", v);
  noveNa_ = pole("Co má psát", v);
  pridat_ = new TlacitkoStyl("Přidat");
  pridat_->nastavVzhled(v);
  vstup->addWidget(noveZ_, 1);
  vstup->addWidget(new Symbol(Symbol::sipka, barva(Styl::vedlejsi, v), 12));
  vstup->addWidget(noveNa_, 1);
  vstup->addWidget(pridat_);
  opravyL->addLayout(vstup);
  seznam_ = new QVBoxLayout;
  seznam_->setContentsMargins(0, 0, 0, 0);
  seznam_->setSpacing(0);
  opravyL->addLayout(seznam_);
  sloupec->addWidget(karta("Opravy", opravyW, v));
  sloupec->addStretch(1);

  // Also fires when obnov() sets the text. The editor's own form of it, for example with
  // normalised line breaks, is then stored, so the next comparison in obnov() finds no difference.
  connect(editor_, &QPlainTextEdit::textChanged, this, [this] { data_.diktat = editor_->toPlainText().toStdString(); });
  // The view supplies doSchranky as the clipboard writer for ulozOpravy() to use.
  connect(ulozit_, &QAbstractButton::clicked, this, [this] { data_.ulozOpravy(doSchranky); });
  auto povolPridat = [this] { pridat_->setEnabled(!noveZ_->text().isEmpty() && !noveNa_->text().isEmpty()); };
  connect(noveZ_, &QLineEdit::textChanged, this, povolPridat);
  connect(noveNa_, &QLineEdit::textChanged, this, povolPridat);
  connect(pridat_, &QAbstractButton::clicked, this, [this] {
    // Both texts must be copied before the fields are cleared. Clearing also disables the button
    // through povolPridat.
    const std::string z = noveZ_->text().toStdString(), na = noveNa_->text().toStdString();
    noveZ_->clear();
    noveNa_->clear();
    data_.pridej(z, na);
  });
  // No textChanged has fired for the empty fields yet, so the button's initial disabled state is
  // set by hand.
  povolPridat();
  // Installed only now because obnov() uses the editor, the button, the label and the list layout,
  // which must all exist.
  data_.zmeneno = [this] { obnov(); };
  obnov();
}

// The callback captures `this`; left in place, the next change of the data would call into a
// destroyed view.
SlovnikView::~SlovnikView() { data_.zmeneno = nullptr; }

void SlovnikView::obnov() {
  const QString text = QString::fromStdString(data_.diktat);
  // Setting equal text again would reset the cursor and the undo history, so the editor is touched
  // only when the data really differs.
  if (editor_->toPlainText() != text) editor_->setPlainText(text);
  ulozit_->setEnabled(data_.lzeUlozit());
  hlaska_->setText(QString::fromStdString(data_.hlaska));
  obnovSeznam();
}

void SlovnikView::obnovSeznam() {
  // The delete button that asked for this may still be inside its clicked signal: hide now, delete later.
  for (QWidget* w : radkyWidgety_) {
    w->hide();
    seznam_->removeWidget(w);
    w->deleteLater();
  }
  // The old pointers must go now, since the widgets behind them die once the event loop handles
  // the deferred deletion.
  radkyWidgety_.clear();
  const Vzhled v = vzhled_;
  for (const auto& o : data_.razena()) {
    auto* cara = new QFrame;
    cara->setFixedHeight(1);
    cara->setStyleSheet("background: " + css(Styl::okrajKarty, v) + "; border: none;");
    auto* radek = new QWidget;
    radek->setMinimumHeight(40);
    // Marks the widget as a rule row. radkyWidgety_ holds two widgets per rule, separator and row,
    // and radky() and smazRadek() use this property to skip the separators.
    radek->setProperty("radek", QString::fromStdString(o.z + " → " + o.na));
    auto* r = new QHBoxLayout(radek);
    r->setContentsMargins(0, 0, 0, 0);
    r->setSpacing(10);
    auto* z = new QLabel(QString::fromStdString(o.z));
    z->setFont(pismo(13));
    z->setStyleSheet("color: " + css(Styl::vedlejsi, v) + ";");
    auto* na = new QLabel(QString::fromStdString(o.na));
    na->setFont(pismo(13, QFont::Medium));
    na->setStyleSheet("color: " + css(Styl::text, v) + ";");
    auto* smazat = new Symbol(Symbol::kos, barva(Styl::vedlejsi, v), 13);
    smazat->setToolTip("Smazat");
    // smazRadek() finds the button by this name; the arrow in the same row is a QAbstractButton
    // too.
    smazat->setObjectName("smazat");
    // The key is captured by value because `o` is valid only during this loop, while the click
    // comes later.
    connect(smazat, &QAbstractButton::clicked, this, [this, klic = o.z] { data_.smaz(klic); });
    r->addWidget(z);
    r->addWidget(new Symbol(Symbol::sipka, barva(Styl::vedlejsi, v), 10));
    r->addWidget(na);
    r->addStretch(1);
    r->addWidget(smazat);
    seznam_->addWidget(cara);
    seznam_->addWidget(radek);
    radkyWidgety_ << cara << radek;
  }
}

QStringList SlovnikView::radky() const {
  QStringList r;
  for (QWidget* w : radkyWidgety_)
    if (w->property("radek").isValid()) r << w->property("radek").toString();
  return r;
}

void SlovnikView::smazRadek(int index) {
  // Counts rows, not widgets: with separator, row, separator, row, index 1 matches the fourth
  // widget. An index out of range does nothing.
  int i = 0;
  for (QWidget* w : radkyWidgety_) {
    if (!w->property("radek").isValid()) continue;
    if (i++ == index) {
      // The click can lead to obnovSeznam(), which replaces the list being walked here, so the
      // function must return without another step of the loop.
      if (auto* tl = w->findChild<QAbstractButton*>("smazat")) tl->click();
      return;
    }
  }
}

void SlovnikView::keyPressEvent(QKeyEvent* udalost) {
  // Also gets Esc from a focused child that ignores the key, as Qt passes such events to the
  // parent. Without a back action the key takes the default route.
  if (udalost->key() == Qt::Key_Escape && zpet_) {
    zpet_();
    return;
  }
  QWidget::keyPressEvent(udalost);
}

}  // namespace tyrka
