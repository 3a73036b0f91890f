/*
 * Shows the onboarding wizard one page at a time inside a fixed frame: the top bar with the step
 * dots, a column for the page and a footer with two links. Buttons call PruvodceData or the
 * neighbours, and their change notices come back to obnov(). It refreshes the frame, then compares
 * podpis(), a string of the state the pages are built from, with the one last shown; a difference
 * replaces the page with a new one from postavStranu(). Pages are not updated in place, so a value
 * a page shows has to be part of podpis() or it goes stale.
 */
#include "account/ui/PruvodceView.h"

#include <QHBoxLayout>
#include <QFontDatabase>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

#include "account/AdresyUctu.h"
#include "account/ui/StylUctu.h"
#include "ui-kit/HorniTyrka.h"
#include "ui-kit/Ikony.h"
#include "ui-kit/IkonyOkna.h"
#include "ui-kit/StylKit.h"

namespace tyrka {

using stylUctu::barva;
using stylUctu::Odkaz;
using stylUctu::pismo;
using stylUctu::PlneTlacitko;
using K = PruvodceKrok;

namespace {

QString qv(const std::string& s) { return QString::fromStdString(s); }

// The symbols of the wizard's steps that the program's sets lack, drawn in outline like theirs.
void kresliSymbolKroku(QPainter& p, const QString& nazev, const QRectF& kam, double s, const QColor& barva) {
  // The two shared sets are asked first and the drawings below serve only names neither knows, so
  // a symbol added to a set takes over from its drawing. A name found nowhere draws nothing.
  if (znamySymbol(nazev)) {
    kresliSymbol(p, nazev, kam, s, VahaSymbolu::stredni, barva);
    return;
  }
  if (znamySymbolOkna(nazev)) {
    kresliSymbolOkna(p, nazev, kam, s, s / 14.0, barva);
    return;
  }
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  // Coordinates are fractions of s around the centre of kam, so kam gives the place and s alone
  // the size. The stroke scales too: 30 / 14 is about 2.1 at tile size.
  const QPointF c = kam.center();
  const double t = s / 14.0;
  QPen pero(barva, t, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
  p.setPen(pero);
  p.setBrush(Qt::NoBrush);
  if (nazev == QLatin1String("mic")) {
    const QRectF tobolka(c.x() - s * 0.17, c.y() - s * 0.5, s * 0.34, s * 0.6);
    p.drawRoundedRect(tobolka, s * 0.17, s * 0.17);
    // Qt counts arc angles in sixteenths of a degree, counter-clockwise from three o'clock: from
    // 180 over 180 is the lower half. The arc's lowest point is -0.25 + 0.55 = 0.3 of s below the
    // centre, where the stem starts.
    p.drawArc(QRectF(c.x() - s * 0.3, c.y() - s * 0.25, s * 0.6, s * 0.55), 180 * 16, 180 * 16);
    p.drawLine(QPointF(c.x(), c.y() + s * 0.3), QPointF(c.x(), c.y() + s * 0.48));
  } else if (nazev == QLatin1String("accessibility")) {
    p.drawEllipse(c, s * 0.48, s * 0.48);
    p.setBrush(barva);
    p.drawEllipse(QPointF(c.x(), c.y() - s * 0.26), s * 0.07, s * 0.07);
    p.setBrush(Qt::NoBrush);
    p.drawLine(QPointF(c.x() - s * 0.26, c.y() - s * 0.1), QPointF(c.x() + s * 0.26, c.y() - s * 0.1));
    p.drawLine(QPointF(c.x(), c.y() - s * 0.1), QPointF(c.x(), c.y() + s * 0.08));
    p.drawLine(QPointF(c.x(), c.y() + s * 0.08), QPointF(c.x() - s * 0.14, c.y() + s * 0.3));
    p.drawLine(QPointF(c.x(), c.y() + s * 0.08), QPointF(c.x() + s * 0.14, c.y() + s * 0.3));
  } else if (nazev == QLatin1String("keyboard")) {
    const QRectF r(c.x() - s * 0.55, c.y() - s * 0.33, s * 1.1, s * 0.66);
    p.drawRoundedRect(r, s * 0.1, s * 0.1);
    p.setPen(Qt::NoPen);
    p.setBrush(barva);
    const double k = s * 0.09;
    for (int radek = 0; radek < 2; ++radek)
      for (int i = 0; i < 5; ++i)
        p.drawRect(QRectF(r.left() + s * 0.12 + i * s * 0.2, r.top() + s * 0.12 + radek * s * 0.17, k, k));
    p.drawRect(QRectF(r.left() + s * 0.3, r.bottom() - s * 0.19, s * 0.5, k));
  } else if (nazev == QLatin1String("building.2")) {
    // The taller box ends at -0.45 + 0.5 = 0.05 of s, where the lower one begins, and both stand
    // on 0.45, so they share a wall and a base line. Only the taller gets windows.
    p.drawRect(QRectF(c.x() - s * 0.45, c.y() - s * 0.45, s * 0.5, s * 0.9));
    p.drawRect(QRectF(c.x() + s * 0.05, c.y() - s * 0.1, s * 0.4, s * 0.55));
    p.setPen(Qt::NoPen);
    p.setBrush(barva);
    for (int r = 0; r < 3; ++r)
      for (int i = 0; i < 2; ++i)
        p.drawRect(QRectF(c.x() - s * 0.34 + i * s * 0.18, c.y() - s * 0.32 + r * s * 0.22, s * 0.09, s * 0.1));
  } else if (nazev == QLatin1String("checkmark.circle") || nazev == QLatin1String("checkmark.circle.fill")) {
    const bool plny = nazev.endsWith(QLatin1String(".fill"));
    if (plny) {
      p.setPen(Qt::NoPen);
      p.setBrush(barva);
    }
    p.drawEllipse(c, s * 0.48, s * 0.48);
    QPainterPath fajfka;
    fajfka.moveTo(c.x() - s * 0.22, c.y() + s * 0.01);
    fajfka.lineTo(c.x() - s * 0.06, c.y() + s * 0.17);
    fajfka.lineTo(c.x() + s * 0.23, c.y() - s * 0.16);
    // The painter keeps its own copy of the pen, so the changed pen has to be set again. On the
    // filled disc the tick is white and thicker, s / 9 against s / 14, to stand out from the
    // colour.
    pero.setWidthF(plny ? s / 9.0 : t);
    pero.setColor(plny ? QColor(Qt::white) : barva);
    p.setPen(pero);
    p.setBrush(Qt::NoBrush);
    p.drawPath(fajfka);
  }
  p.restore();
}

// The step's tile: its symbol at 30 pt on a 64 × 64 card, and the green done mark on its corner.
class Dlazdice final : public QWidget {
 public:
  static constexpr int kOkraj = 18;

  Dlazdice(QString symbol, bool hotovo, Vzhled v, QWidget* rodic)
      : QWidget(rodic), symbol_(std::move(symbol)), hotovo_(hotovo), vzhled_(v) {
    // Room for the mark on the corner, with the tile centred.
    setFixedSize(kOkraj + 64 + kOkraj, 64 + kOkraj);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF dlazdice(kOkraj, 0, 64, 64);
    QPainterPath tvar;
    tvar.addRoundedRect(dlazdice.adjusted(0.5, 0.5, -0.5, -0.5), 16, 16);
    p.fillPath(tvar, barva(Styl::karta, vzhled_));
    p.setPen(QPen(barva(Styl::okrajKarty, vzhled_), 1));
    p.drawPath(tvar);
    kresliSymbolKroku(p, symbol_, dlazdice, 30, barva(Styl::text, vzhled_));
    if (hotovo_) {
      // 20 pt on a background circle, its centre 6 pt right of and below the tile's corner.
      const QPointF stred = dlazdice.bottomRight() + QPointF(6, 6) - QPointF(10, 10);
      // The tile's corner is (82, 64), so the centre is (78, 60) and the circle covers x 66 to 90
      // and y 48 to 72, inside the 100 × 82 widget. Its background colour leaves a ring between
      // the 20 pt mark and the card.
      const QRectF znacka(stred.x() - 12, stred.y() - 12, 24, 24);
      p.setPen(Qt::NoPen);
      p.setBrush(barva(Styl::pozadi, vzhled_));
      p.drawEllipse(znacka);
      kresliSymbolKroku(p, QStringLiteral("checkmark.circle.fill"), znacka, 20, QColor(0x30, 0xD1, 0x58));
    }
  }

 private:
  QString symbol_;
  bool hotovo_;
  Vzhled vzhled_;
};

// The dot row: one 7 × 7 dot per step, the current one filled with the text colour.
class Tecky final : public QWidget {
 public:
  Tecky(const PruvodceData& data, Vzhled v, QWidget* rodic) : QWidget(rodic), data_(data), vzhled_(v) {
    setFixedSize(kPocetKrokuPruvodce * 7 + (kPocetKrokuPruvodce - 1) * 6, 32);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    for (int i = 0; i < kPocetKrokuPruvodce; ++i) {
      // Dots follow the numeric order of the step enum. The colour is read while painting, so a
      // step change shows only after obnov() calls update().
      p.setBrush(barva(i == static_cast<int>(data_.krok()) ? Styl::text : Styl::okrajKarty, vzhled_));
      p.drawEllipse(QRectF(i * 13.0, 12.5, 7, 7));
    }
  }

 private:
  const PruvodceData& data_;
  Vzhled vzhled_;
};

// A card-like box: karta fill, 1 pt outline, corners of `polomer`.
class Ramecek final : public QWidget {
 public:
  Ramecek(double polomer, Vzhled v, QWidget* rodic) : QWidget(rodic), polomer_(polomer), vzhled_(v) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath tvar;
    tvar.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), polomer_, polomer_);
    p.fillPath(tvar, barva(Styl::karta, vzhled_));
    p.setPen(QPen(barva(Styl::okrajKarty, vzhled_), 1));
    p.drawPath(tvar);
  }

 private:
  double polomer_;
  Vzhled vzhled_;
};

// A single line in a capsule outline (the organisation's name).
class Kapslovy final : public QLabel {
 public:
  Kapslovy(const QString& text, Vzhled v, QWidget* rodic) : QLabel(text, rodic), vzhled_(v) {
    setFont(pismo(15, QFont::DemiBold));
    setFixedHeight(40);
    setContentsMargins(16, 0, 16, 0);
    setAlignment(Qt::AlignCenter);
  }

 protected:
  void paintEvent(QPaintEvent* e) override {
    {
      // The block ends this painter before QLabel opens its own; two painters active on one widget
      // at a time are not allowed. The outline's radius is half its height, 39 / 2 = 19.5, which
      // makes the ends half circles.
      QPainter p(this);
      p.setRenderHint(QPainter::Antialiasing);
      p.setPen(QPen(barva(Styl::okrajKarty, vzhled_), 1));
      const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
      p.drawRoundedRect(r, r.height() / 2, r.height() / 2);
    }
    QLabel::paintEvent(e);
  }

 private:
  Vzhled vzhled_;
};

QLabel* popisek(const QString& text, DvojiBarva b, Vzhled v, QWidget* rodic, int velikost = 13,
                QFont::Weight vaha = QFont::Normal) {
  auto* l = new QLabel(text, rodic);
  l->setFont(pismo(velikost, vaha));
  l->setAlignment(Qt::AlignCenter);
  l->setWordWrap(true);
  QPalette pal = l->palette();
  pal.setColor(QPalette::WindowText, barva(b, v));
  l->setPalette(pal);
  return l;
}

// The fixed texts of a step. An empty one means that postavStranu() chooses the text itself or
// shows none. The pointers are to string literals, so copies of the struct stay valid.
struct PopisKroku {
  const char* symbol;
  const char* titulek;
  const char* popis;    // the permission's description
  const char* tlacitko;  // the permission's request button
};

PopisKroku popisKroku(K k) {
  switch (k) {
    case K::mikrofon:
      return {"mic", "Mikrofon", "Pro diktování a schůzky.", "Povolit mikrofon"};
    case K::zpristupneni:
      return {"accessibility", "Zpřístupnění", "Psaní textu do jiných aplikací a klávesa diktování.",
              "Otevřít Zpřístupnění"};
    case K::obrazovka:
      return {"rectangle.dashed.badge.record", "Nahrávání obrazovky", "Zvuk schůzek a video.",
              "Otevřít Nahrávání obrazovky"};
    case K::klavesa:
      return {"keyboard", "Klávesa diktování", "", ""};
    case K::organizace:
      return {"building.2", "Organizace", "", ""};
    case K::konektor:
      return {"link", "Claude konektor", "Nahrávky v Claudovi.", ""};
    case K::hotovo:
      return {"checkmark.circle", "Hotovo", "", ""};
  }
  return {"", "", "", ""};
}

}  // namespace

PruvodceView::PruvodceView(PruvodceData& data, SousedePruvodce sousede, Vzhled v, Okoli okoli, QWidget* rodic)
    : QWidget(rodic), data_(data), s_(std::move(sousede)), vzhled_(v), okoli_(std::move(okoli)) {
  setAutoFillBackground(false);
  QPalette pal = palette();
  pal.setColor(QPalette::WindowText, barva(Styl::text, v));
  setPalette(pal);
  setFont(pismo(13));

  auto* l = new QVBoxLayout(this);
  l->setContentsMargins(0, 0, 0, 0);
  l->setSpacing(0);
  tecky_ = new Tecky(data_, v, nullptr);
  l->addWidget(new HorniTyrka([this] { data_.zavri(); }, tecky_, v, this));
  l->addStretch(1);
  auto* obal = new QWidget(this);
  sloupec_ = new QVBoxLayout(obal);
  sloupec_->setContentsMargins(0, 0, 0, 0);
  l->addWidget(obal, 0, Qt::AlignHCenter);
  l->addStretch(1);

  auto* pata = new QWidget(this);
  pata->setFixedHeight(20 + 22);
  auto* lp = new QHBoxLayout(pata);
  lp->setContentsMargins(0, 0, 0, 22);
  lp->setSpacing(18);
  lp->addStretch(1);
  zpet_ = new Odkaz(QStringLiteral("Zpět"), v, pata, 13);
  connect(zpet_, &QPushButton::clicked, this, [this] { data_.zpet(); });
  dalsi_ = new Odkaz(QStringLiteral("Přeskočit"), v, pata, 13);
  connect(dalsi_, &QPushButton::clicked, this, [this] { data_.dalsi(); });
  lp->addWidget(zpet_);
  lp->addWidget(dalsi_);
  lp->addStretch(1);
  l->addWidget(pata);

  connect(&data_, &PruvodceData::zmeneno, this, [this] { obnov(); });
  // Changes of the key or the organisations do not pass through PruvodceData, so they need this
  // second source. Passing this as the context ties the subscription to the view's life. Both
  // sources are connected before the first obnov().
  if (s_.priZmene) s_.priZmene(this, [this] { obnov(); });
  obnov();
}

DiktovaciKlavesa PruvodceView::klavesa() const { return s_.klavesa ? s_.klavesa() : DiktovaciKlavesa::vypnuto; }

std::optional<OrganizacePruvodce> PruvodceView::organizace() const {
  if (!s_.organizace) return std::nullopt;
  return s_.organizace();
}

PruvodceView::~PruvodceView() = default;

void PruvodceView::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), barva(Styl::pozadi, vzhled_));
}

// No value means that the address is still coming. Say B is active and the last load answered for
// A: while a load runs the result is empty and the page shows a waiting text; with no load running
// it is the address from AdresyUctu, not A's. Once a load answers for B, B's address is used,
// unless it is missing or empty. With no active organisation, whatever the last load gave counts.
std::optional<std::string> PruvodceView::adresaKonektoru() const {
  if (const auto org = organizace()) {
    // The chooser's address is the organisation's only when its last load answered for the current one.
    const bool proAktivni = !org->aktivni || org->mcpOrganizace == org->aktivni;
    if (!proAktivni && org->nacita) return std::nullopt;
    if (proAktivni && org->mcp && !org->mcp->empty()) return *org->mcp;
  }
  return std::string(AdresyUctu::adresaKonektoru());
}

QString PruvodceView::podpis() const {
  QStringList casti;
  // Parts are joined with a control character so that "ab", "c" and "a", "bc" give different
  // strings. The \x01 stands for an address still loading, which must differ from a finished one.
  casti << QString::number(static_cast<int>(data_.krok())) << QString::number(data_.mikrofon())
        << QString::number(data_.zpristupneni()) << QString::number(data_.obrazovka())
        << QString::number(data_.obrazovkaRestart()) << (data_.diktat() ? qv(*data_.diktat()) : QStringLiteral("-"))
        << QString::number(static_cast<int>(klavesa())) << QString::number(zkopirovano_)
        << qv(adresaKonektoru().value_or("\x01")) << qv(data_.hlaska().value_or(""));
  if (const auto org = organizace()) {
    for (const auto& o : org->seznam) casti << qv(o.id) << qv(o.nazev);
    casti << qv(org->aktivni.value_or(""));
  }
  return casti.join(QChar(0x1f));
}

void PruvodceView::obnov() {
  const K krok = data_.krok();
  zpet_->setVisible(krok != K::mikrofon && krok != K::hotovo);
  dalsi_->setVisible(krok != K::hotovo);
  dalsi_->setText(data_.splneno(krok) ? QStringLiteral("Další") : QStringLiteral("Přeskočit"));
  dalsi_->updateGeometry();
  tecky_->update();
  const QString p = podpis();
  // An unchanged page stays as it is, keeping for example the text selected in it; the first call
  // has no page yet and builds one in any case.
  if (p == ukazano_ && strana_) return;
  ukazano_ = p;
  if (strana_) {
    sloupec_->removeWidget(strana_);
    strana_->hide();
    // obnov() can run inside a click on the old page, such as Kopírovat, so deleting the page at
    // once would destroy the button while its signal is still being delivered. hide() takes it off
    // the screen until the event loop deletes it.
    strana_->deleteLater();
  }
  strana_ = postavStranu();
  sloupec_->addWidget(strana_);
}

QWidget* PruvodceView::postavStranu() {
  const K krok = data_.krok();
  const PopisKroku popis = popisKroku(krok);
  const Vzhled v = vzhled_;
  auto* strana = new QWidget;
  strana->setFixedWidth(420);
  auto* l = new QVBoxLayout(strana);
  l->setContentsMargins(0, 0, 0, 0);
  l->setSpacing(16);

  const bool splneno = data_.splneno(krok);
  const bool opravneni = krok == K::mikrofon || krok == K::zpristupneni || krok == K::obrazovka;
  // The green mark is not simply splneno: the key step wants a dictated text as proof, the last
  // step always has the mark, and the organisation and connector steps never show it, whatever the
  // model says.
  bool hotovo = splneno;
  if (krok == K::klavesa) hotovo = data_.diktat().has_value();
  if (krok == K::hotovo) hotovo = true;
  if (krok == K::organizace || krok == K::konektor) hotovo = false;

  // The header: tile, title, subtitle.
  auto* hlava = new QWidget(strana);
  auto* lh = new QVBoxLayout(hlava);
  lh->setContentsMargins(0, 0, 0, 0);
  lh->setSpacing(10);
  lh->addWidget(new Dlazdice(QString::fromUtf8(popis.symbol), hotovo, v, hlava), 0, Qt::AlignHCenter);
  auto* titulek = popisek(QString::fromUtf8(popis.titulek), Styl::text, v, hlava, 22, QFont::DemiBold);
  titulek->setContentsMargins(0, 6, 0, 0);
  lh->addWidget(titulek);
  QString podtitulek;
  if (opravneni) {
    podtitulek = splneno ? QStringLiteral("Povoleno") : QString::fromUtf8(popis.popis);
  } else if (krok == K::klavesa) {
    podtitulek = klavesa() == DiktovaciKlavesa::vypnuto ? QStringLiteral("Diktování je vypnuté.")
                                                                    : QStringLiteral("Podrž a řekni něco.");
  } else if (krok == K::organizace) {
    if (const auto org = organizace(); org && org->seznam.size() >= 2) podtitulek = QStringLiteral("Kam půjdou nahrávky.");
  } else {
    podtitulek = QString::fromUtf8(popis.popis);
  }
  if (!podtitulek.isEmpty()) lh->addWidget(popisek(podtitulek, Styl::vedlejsi, v, hlava));
  l->addWidget(hlava);

  // The page's own content between the header and the main button.
  if (krok == K::klavesa) {
    // The labels, the values of DiktovaciKlavesa and vsechnyDiktovaciKlavesy must share one order,
    // because the position is used as an index both ways. The current choice is set before the
    // signal is connected, so building the page cannot store the key again.
    auto* kapsle = new Kapsle({QStringLiteral("Levý Alt"), QStringLiteral("fn"), QStringLiteral("Vypnuto")}, strana);
    kapsle->nastavVzhled(v);
    kapsle->nastavVyber(static_cast<int>(klavesa()));
    connect(kapsle, &Kapsle::vyberZmenen, this, [this](int i) {
      if (i >= 0 && i < static_cast<int>(vsechnyDiktovaciKlavesy.size()) && s_.nastavKlavesu)
        s_.nastavKlavesu(vsechnyDiktovaciKlavesy[static_cast<std::size_t>(i)]);
    });
    l->addWidget(kapsle, 0, Qt::AlignHCenter);
    if (klavesa() == DiktovaciKlavesa::fn)
      l->addWidget(popisek(QStringLiteral("Klávesu fn tento systém nevidí, zvol Levý Alt."), Styl::vedlejsi, v, strana, 12));
    auto* box = new Ramecek(12, v, strana);
    box->setMinimumHeight(52);
    auto* lb = new QVBoxLayout(box);
    lb->setContentsMargins(14, 8, 14, 8);
    // The blank keeps one line of height before the first dictation. The label is limited to three
    // lines, so a long text is cut instead of stretching the page.
    auto* text = popisek(data_.diktat() ? qv(*data_.diktat()) : QStringLiteral(" "),
                         data_.diktat() ? Styl::text : Styl::vedlejsi, v, box);
    text->setMaximumHeight(text->fontMetrics().lineSpacing() * 3);
    lb->addWidget(text);
    l->addWidget(box);
  } else if (krok == K::organizace) {
    const auto org = organizace();
    // The menu needs at least two organisations and a builder from okoli_. With one organisation,
    // without a builder or when it returns null, the capsule shows the active name, or Bez
    // organizace when none is known.
    QWidget* nabidka = org && org->seznam.size() >= 2 && okoli_.nabidkaOrganizaci
                           ? okoli_.nabidkaOrganizaci(strana, v)
                           : nullptr;
    if (nabidka) {
      l->addWidget(nabidka, 0, Qt::AlignHCenter);
    } else {
      const auto nazev = org ? org->nazevAktivni : std::nullopt;
      l->addWidget(new Kapslovy(nazev ? qv(*nazev) : QStringLiteral("Bez organizace"), v, strana), 0,
                   Qt::AlignHCenter);
    }
  } else if (krok == K::konektor) {
    // adresa is an empty string while loading, which is why the copy button is disabled then. The
    // click handler captures its own copy, so it copies the address this page shows.
    const std::optional<std::string> nacitana = adresaKonektoru();
    const std::string adresa = nacitana.value_or("");
    auto* radek = new Ramecek(12, v, strana);
    radek->setFixedHeight(44);
    auto* lr = new QHBoxLayout(radek);
    lr->setContentsMargins(14, 0, 6, 0);
    lr->setSpacing(10);
    auto* text = new QLabel(nacitana ? qv(adresa) : QStringLiteral("Načítám adresu organizace…"), radek);
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPixelSize(13);
    text->setFont(mono);
    text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    QPalette pt = text->palette();
    pt.setColor(QPalette::WindowText, barva(Styl::text, v));
    text->setPalette(pt);
    lr->addWidget(text, 1);
    lr->addSpacing(8);
    auto* kopirovat = new TlacitkoStyl(zkopirovano_ ? QStringLiteral("Zkopírováno") : QStringLiteral("Kopírovat"), radek);
    kopirovat->hlavni = true;
    kopirovat->nastavVzhled(v);
    kopirovat->setEnabled(nacitana.has_value());
    connect(kopirovat, &QPushButton::clicked, this, [this, adresa] {
      if (okoli_.doSchranky) okoli_.doSchranky(adresa);
      // obnov() rebuilds the page for the new label, and this button goes with it. The timer
      // therefore belongs to the view: after 1.5 s it resets the flag and rebuilds once more.
      zkopirovano_ = true;
      obnov();
      QTimer::singleShot(1500, this, [this] {
        zkopirovano_ = false;
        obnov();
      });
    });
    lr->addWidget(kopirovat);
    l->addWidget(radek);
    auto* navod = new QWidget(strana);
    auto* ln = new QVBoxLayout(navod);
    ln->setContentsMargins(0, 0, 0, 0);
    ln->setSpacing(4);
    for (const char* radekNavodu : {"1. Nastavení › Konektory › Přidat vlastní konektor", "2. Vložit adresu",
                                    "3. Přihlásit se e-mailem"}) {
      auto* r = popisek(QString::fromUtf8(radekNavodu), Styl::vedlejsi, v, navod);
      r->setAlignment(Qt::AlignLeft);
      ln->addWidget(r);
    }
    l->addWidget(navod);
  }

  // The main button.
  QString hlavni;
  std::function<void()> akce = [this] { data_.dalsi(); };
  if (opravneni && !splneno) {
    hlavni = QString::fromUtf8(popis.tlacitko);
    if (krok == K::mikrofon) akce = [this] { data_.povolMikrofon(); };
    if (krok == K::zpristupneni) akce = [this] { data_.povolZpristupneni(); };
    if (krok == K::obrazovka) akce = [this] { data_.povolObrazovku(); };
  } else if (opravneni) {
    hlavni = QStringLiteral("Další");
  } else if (krok == K::klavesa) {
    // Both labels advance: the test dictation is not a condition.
    hlavni = data_.diktat() ? QStringLiteral("Funguje") : QStringLiteral("Pokračovat");
  } else if (krok == K::organizace) {
    hlavni = QStringLiteral("Pokračovat");
  } else if (krok == K::konektor) {
    hlavni = QStringLiteral("Otevřít Claude");
    akce = [this] {
      if (!okoli_.otevriAdresu) return;
      // The old message goes before the new attempt. This can rebuild the page and drop the
      // clicked button, which the deferred delete in obnov() allows for. The wizard stays on this
      // step; the footer link moves on.
      data_.nastavHlasku(std::nullopt);
      okoli_.otevriAdresu(std::string(AdresyUctu::strankaKonektoru()),
                          [ja = QPointer<PruvodceView>(this)](const std::optional<std::string>& chyba) {
                            // The outcome may come after the view is gone or the user has moved to
                            // another step; the message belongs to the connector step alone. No
                            // error text means success and leaves the page as it is.
                            if (!ja || !chyba || ja->data_.krok() != K::konektor) return;
                            ja->data_.nastavHlasku("Claude se neotevřel: " + *chyba);
                          });
    };
  } else {
    hlavni = QStringLiteral("Zavřít");
    akce = [this] { data_.zavri(); };
  }
  auto* tlacitko = new PlneTlacitko(hlavni, v, 44, 12, 14, QFont::DemiBold, strana);
  tlacitko->setFixedWidth(280);
  connect(tlacitko, &QPushButton::clicked, this, [akce] { akce(); });
  auto* obalTlacitka = new QWidget(strana);
  auto* lt = new QVBoxLayout(obalTlacitka);
  lt->setContentsMargins(0, 6, 0, 0);
  lt->addWidget(tlacitko, 0, Qt::AlignHCenter);
  l->addWidget(obalTlacitka);
  if (data_.hlaska()) {
    // Why the button did not do what it says.
    auto* hlaska = popisek(qv(*data_.hlaska()), Styl::text, v, strana, 12);
    hlaska->setWordWrap(true);
    hlaska->setObjectName(QStringLiteral("hlaskaPruvodce"));
    l->addWidget(hlaska);
  }

  // Offered in addition to the permission button, and only while recording is still not allowed;
  // once it is, the restart button is left out even if the flag stays set.
  if (krok == K::obrazovka && data_.obrazovkaRestart() && !data_.obrazovka()) {
    auto* restart = new TlacitkoStyl(QStringLiteral("Restartovat Týrku"), strana);
    restart->nastavVzhled(v);
    connect(restart, &QPushButton::clicked, this, [this] { data_.restartuj(); });
    l->addSpacing(-2);
    l->addWidget(restart, 0, Qt::AlignHCenter);
  }
  return strana;
}

}  // namespace tyrka
