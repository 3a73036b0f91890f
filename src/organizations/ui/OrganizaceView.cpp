/*
 * Builds the organisation settings page from OrgData and turns the user's actions into calls on
 * it. Each OrgData::zmeneno leads to obnov, which rebuilds everything in postav if the state or
 * the error differs from the copies kept at the last build, and then lets obnovStavy refresh the
 * field and the enabled controls in place. Which sections, menus and buttons exist is decided by
 * PravaOrg. The page does not edit the state itself, so a change appears once OrgData publishes
 * it. Confirming a removal and switching the organisation go through the replaceable functions
 * potvrd and prepni.
 */
#include "organizations/ui/OrganizaceView.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "organizations/OrgVyber.h"
#include "organizations/PravaOrg.h"
#include "ui-kit/DilySeznamu.h"
#include "ui-kit/HorniTyrka.h"
#include "ui-kit/StylKit.h"

namespace tyrka {

using namespace nastaveni;

namespace {


// Blocks in a nested event loop until the box closes. Closing it with Escape counts as the reject
// button, so only a press of "Odebrat" gives true. The buttons belong to the box, which is still
// alive when the pointers are compared.
bool potvrdZpravou(QWidget* rodic, const QString& titulek) {
  QMessageBox m(QMessageBox::Question, titulek, titulek, QMessageBox::NoButton, rodic);
  auto* odebrat = m.addButton(QStringLiteral("Odebrat"), QMessageBox::DestructiveRole);
  m.addButton(QStringLiteral("Zrušit"), QMessageBox::RejectRole);
  m.exec();
  return m.clickedButton() == odebrat;
}

// With no chooser, picking another organisation in the menu has no effect.
void prepniVyberem(OrgVyber* v, const StavOrg& stav, const OrgPolozka& cil) {
  if (!v) return;
  // The chooser takes the organisation shown as current first, so that choosing it again changes nothing.
  v->nastavAktivni(stav.org.id);
  v->vyber(cil);
}

// A small turning arc while the first state loads.
class Tocitko final : public QWidget {
 public:
  Tocitko(Vzhled v, QWidget* rodic = nullptr) : QWidget(rodic), vzhled_(v) {
    setMinimumHeight(80);
    auto* t = new QTimer(this);
    connect(t, &QTimer::timeout, this, [this] {
      // Twelve steps of 30 degrees make a full turn, at 80 ms a step a little under a second. The
      // remainder keeps the angle from growing without end.
      uhel_ = (uhel_ + 30) % 360;
      update();
    });
    t->start(80);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r(width() / 2.0 - 9, height() / 2.0 - 9, 18, 18);
    p.setPen(QPen(barva(Styl::okrajKarty, vzhled_), 2.5));
    p.drawEllipse(r);
    p.setPen(QPen(barva(Styl::vedlejsi, vzhled_), 2.5, Qt::SolidLine, Qt::RoundCap));
    // Qt counts arc angles in sixteenths of a degree, counter-clockwise. The minus sign therefore
    // makes the quarter arc turn clockwise: at 30 degrees it starts at -480 and spans 1440.
    p.drawArc(r, -uhel_ * 16, 90 * 16);
  }

 private:
  Vzhled vzhled_;
  int uhel_ = 0;
};

// The plan badge: its text in a capsule outline.
class Odznak final : public QLabel {
 public:
  Odznak(const QString& t, Vzhled v) : QLabel(t), vzhled_(v) {
    setFont(pismo(12, QFont::Medium));
    QPalette p = palette();
    p.setColor(QPalette::WindowText, barva(Styl::vedlejsi, v));
    setPalette(p);
    setAlignment(Qt::AlignCenter);
    setFixedHeight(24);
    setContentsMargins(10, 0, 10, 0);
  }

 protected:
  void paintEvent(QPaintEvent* e) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(barva(Styl::okrajKarty, vzhled_), 1));
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.drawRoundedRect(r, r.height() / 2, r.height() / 2);
    // QLabel::paintEvent opens its own painter on the same widget, and only one may be active at a
    // time, so this one has to end first.
    p.end();
    QLabel::paintEvent(e);
  }

 private:
  Vzhled vzhled_;
};

// A borderless menu button: its label and a small chevron, in the main text colour.
QToolButton* menuTlacitko(const QString& popis, const QString& sipka, double pt, QFont::Weight vaha, Vzhled v) {
  auto* b = new QToolButton;
  b->setText(popis + sipka);
  b->setFont(pismo(pt, vaha));
  // A click opens the menu directly, so the button needs no clicked handler of its own.
  b->setPopupMode(QToolButton::InstantPopup);
  b->setAutoRaise(true);
  b->setCursor(Qt::PointingHandCursor);
  // The arrow is already part of the label, so Qt's menu indicator is switched off; otherwise two
  // arrows would show.
  b->setStyleSheet("QToolButton { border: none; background: transparent; padding: 0; color: " +
                   barva(Styl::text, v).name() + "; } QToolButton::menu-indicator { image: none; width: 0; }");
  return b;
}

}  // namespace

OrganizaceView::OrganizaceView(OrgData& data, Vzhled v, OrgVyber* orgVyber, QWidget* rodic)
    : QWidget(rodic),
      potvrd(potvrdZpravou),
      prepni([orgVyber](const StavOrg& stav, const OrgPolozka& cil) { prepniVyberem(orgVyber, stav, cil); }),
      data_(data),
      vzhled_(v) {
  sloupec_ = new QVBoxLayout(this);
  sloupec_->setContentsMargins(0, 0, 0, 0);
  sloupec_->setSpacing(22);
  // The error label is made once and survives every rebuild; postav only takes it out of the
  // column and puts it back at the end.
  chyba_ = text(QString(), 13, Styl::vedlejsi, v);
  chyba_->setWordWrap(true);
  chyba_->setContentsMargins(4, 0, 0, 0);
  connect(&data_, &OrgData::zmeneno, this, [this] { obnov(); });
  // The data may have been loaded before the page existed, in which case no signal would come to
  // build it.
  obnov();
}

QStringList OrganizaceView::radky() const { return radky_; }

// The pointer holds only until the next postav, which empties the map and discards the buttons. An
// id without a role menu gives nullptr.
QToolButton* OrganizaceView::menuRole(const std::string& id) const {
  auto it = menuRoli_.find(id);
  return it == menuRoli_.end() ? nullptr : it->second;
}

TlacitkoStyl* OrganizaceView::odebrat(const std::string& id) const {
  auto it = odebrani_.find(id);
  return it == odebrani_.end() ? nullptr : it->second;
}

void OrganizaceView::obnov() {
  // The page is built anew only when what the service sent changed, so typing in the field keeps its focus.
  if (!postaveno_ || data_.stav() != postavenyStav_ || data_.chyba() != postavenaChyba_) postav();
  obnovStavy();
}

void OrganizaceView::obnovStavy() {
  // setText moves the cursor to the end, so it runs only when the texts differ. While the user
  // types, the model already holds the same text and the cursor stays put.
  if (pole_ && pole_->text() != q(data_.novyEmail())) pole_->setText(q(data_.novyEmail()));
  if (pridat_) {
    const auto t = data_.novyEmail();
    // Spaces and tabs alone do not count as an address: "  " leaves the button disabled, " a"
    // enables it.
    pridat_->setEnabled(!data_.pracuje() && t.find_first_not_of(" \t") != std::string::npos);
  }
  if (sdileni_) sdileni_->setEnabled(!data_.pracuje());
}

void OrganizaceView::postav() {
  // Forces the first build. With neither a state nor an error yet, both comparisons in obnov would
  // find no difference and the spinner would never be made.
  postaveno_ = true;
  postavenyStav_ = data_.stav();
  postavenaChyba_ = data_.chyba();
  sloupec_->removeWidget(chyba_);
  if (obsah_) {
    // A rebuild can start inside a click handler of one of the old controls, so they are deleted
    // later, not while their signal is still running. Hiding them first keeps the old and the new
    // content from showing together until then.
    obsah_->hide();
    obsah_->deleteLater();
  }
  // These pointers lead into the content just discarded. obnovStavy tests them for null, so a
  // control that is not built again must not leave its old address behind.
  obsah_ = nullptr;
  spinner_ = nullptr;
  menuOrg_ = nullptr;
  pole_ = nullptr;
  pridat_ = nullptr;
  sdileni_ = nullptr;
  menuRoli_.clear();
  odebrani_.clear();
  radky_.clear();

  // A state gives the full page, with any error below it. An error without a state leaves only the
  // error text, and with neither the spinner stands alone.
  if (data_.stav()) {
    const StavOrg& s = *data_.stav();
    obsah_ = new QWidget(this);
    auto* bloky = new QVBoxLayout(obsah_);
    bloky->setContentsMargins(0, 0, 0, 0);
    bloky->setSpacing(22);
    bloky->addWidget(kartaOrganizace(s));
    const auto prava = PravaOrg::z(s);
    if (prava.clenove) bloky->addWidget(sekceClenu(s));
    if (prava.sdileni) {
      sdileni_ = new Prepinac;
      sdileni_->nastavVzhled(vzhled_);
      sdileni_->setChecked(s.ja.sdiletSAdminy.value_or(false));
      // The switch shows the service's state: a click asks, the reply's state sets it.
      connect(sdileni_, &QAbstractButton::clicked, this, [this](bool zapnuto) {
        // The button has already flipped itself when clicked arrives, so this turns it back.
        // setChecked from code does not emit clicked, so the handler is not entered again.
        sdileni_->setChecked(!zapnuto);
        data_.nastavSdileni(zapnuto);
      });
      auto* r = radek(QStringLiteral("Admini vidí moje nahrávky"), sdileni_, vzhled_, 48);
      auto* karta = new SekceKarta(QString(), r, vzhled_);
      karta->nadpis()->hide();
      bloky->addWidget(karta);
    }
    sloupec_->addWidget(obsah_);
  } else if (!data_.chyba()) {
    auto* t = new Tocitko(vzhled_, this);
    obsah_ = t;
    spinner_ = t;
    sloupec_->addWidget(obsah_);
  }
  chyba_->setText(data_.chyba() ? q(*data_.chyba()) : QString());
  chyba_->setVisible(data_.chyba().has_value());
  // Added after the content, so the error stays at the bottom of the column.
  sloupec_->addWidget(chyba_);
}

// The name becomes a menu only if there are at least two organisations to choose from; with one,
// or no list at all, it is plain text.
QWidget* OrganizaceView::kartaOrganizace(const StavOrg& s) {
  QWidget* nazev = nullptr;
  const auto& seznam = s.organizace;
  if (seznam && seznam->size() > 1) {
    menuOrg_ = menuTlacitko(q(s.org.nazev), QStringLiteral("  ⌄"), 15, QFont::DemiBold, vzhled_);
    auto* menu = new QMenu(menuOrg_);
    for (const auto& o : *seznam) {
      auto* a = menu->addAction(q(o.nazev));
      // Only the current entry is checkable. Qt toggles a checkable action when it is clicked, so
      // the others would otherwise gain a mark before any switch had happened.
      a->setCheckable(o.id == s.org.id);
      a->setChecked(o.id == s.org.id);
      // The organisation is captured by value, because the list it comes from belongs to a state
      // that may be replaced while the menu exists.
      connect(a, &QAction::triggered, this, [this, o] {
        if (data_.stav() && prepni) prepni(*data_.stav(), o);
      });
    }
    menuOrg_->setMenu(menu);
    nazev = menuOrg_;
  } else {
    nazev = text(q(s.org.nazev), 15, Styl::text, vzhled_, QFont::DemiBold);
  }
  auto* r = radek(nazev, new Odznak(q(PravaOrg::plan(s.org)), vzhled_), 52);
  auto* karta = new SekceKarta(QString(), r, vzhled_);
  karta->nadpis()->hide();
  return karta;
}

QWidget* OrganizaceView::sekceClenu(const StavOrg& s) {
  auto* obsah = new QWidget;
  auto* l = new QVBoxLayout(obsah);
  l->setContentsMargins(0, 0, 0, 0);
  l->setSpacing(0);
  bool prvni = true;
  for (const auto& c : s.clenove) {
    // Dividers go between rows, so the first row has none above it and the row for adding a member
    // brings its own.
    if (!prvni) l->addWidget(cara(vzhled_));
    prvni = false;
    l->addWidget(radekClena(s, c));
  }
  if (PravaOrg::z(s).pridat) {
    l->addWidget(cara(vzhled_));
    auto* w = new QWidget;
    auto* r = new QHBoxLayout(w);
    r->setContentsMargins(0, 10, 0, 10);
    r->setSpacing(8);
    pole_ = new QLineEdit;
    pole_->setPlaceholderText(QStringLiteral("E-mail"));
    pole_->setFrame(false);
    pole_->setFixedHeight(32);
    pole_->setFont(pismo(13));
    pole_->setText(q(data_.novyEmail()));
    pole_->setStyleSheet("QLineEdit { background: " + barva(Styl::plocha, vzhled_).name() + "; color: " +
                         barva(Styl::text, vzhled_).name() + "; border: none; border-radius: 10px; padding: 0 10px; }");
    // textEdited reports only the user's typing, so the setText in obnovStavy is not sent back to
    // the model.
    connect(pole_, &QLineEdit::textEdited, this, [this](const QString& t) { data_.nastavNovyEmail(t.toStdString()); });
    connect(pole_, &QLineEdit::returnPressed, this, [this] { data_.pridej(); });
    pridat_ = new TlacitkoStyl(QStringLiteral("Přidat člena"));
    pridat_->hlavni = true;
    pridat_->nastavVzhled(vzhled_);
    connect(pridat_, &QPushButton::clicked, this, [this] { data_.pridej(); });
    r->addWidget(pole_, 1);
    r->addWidget(pridat_);
    l->addWidget(w);
  }
  auto* sekce = new SekceKarta(QStringLiteral("Členové"), obsah, vzhled_);
  return sekce;
}

QWidget* OrganizaceView::radekClena(const StavOrg& s, const Clen& c) {
  const auto prava = PravaOrg::radek(s, c);
  auto* jmena = new QWidget;
  auto* j = new QVBoxLayout(jmena);
  j->setContentsMargins(0, 0, 0, 0);
  j->setSpacing(3);
  const QString jmeno = q(PravaOrg::jmeno(c)) + (prava.ja ? QStringLiteral(" (ty)") : QString());
  // Collected in the order the rows are built, so radky() matches the page from top to bottom.
  radky_ << jmeno;
  j->addWidget(text(jmeno, 13, Styl::text, vzhled_));
  if (const auto druhy = PravaOrg::druhyRadek(c); !druhy.empty()) j->addWidget(text(q(druhy), 11, Styl::vedlejsi, vzhled_));

  QWidget* vpravo = nullptr;
  if (prava.upravit) {
    vpravo = new QWidget;
    auto* r = new QHBoxLayout(vpravo);
    r->setContentsMargins(0, 0, 0, 0);
    r->setSpacing(10);
    auto* menuB = menuTlacitko(q(Role::nazev(c.role)), QStringLiteral("  ↕"), 13, QFont::Normal, vzhled_);
    auto* menu = new QMenu(menuB);
    for (const auto& role : prava.role) {
      auto* a = menu->addAction(q(Role::nazev(role)));
      a->setCheckable(role == c.role);
      a->setChecked(role == c.role);
      // Member and role are captured by value, as both come from data that need not last as long
      // as the menu.
      connect(a, &QAction::triggered, this, [this, c, role] { data_.nastavRoli(c, role); });
    }
    menuB->setMenu(menu);
    menuRoli_[c.id] = menuB;
    r->addWidget(menuB);
    auto* x = new TlacitkoStyl(QString());
    x->ikona = true;
    x->tlumene = true;
    x->symbol = QStringLiteral("xmark");
    x->setToolTip(QStringLiteral("Odebrat"));
    x->setAccessibleName(QStringLiteral("Odebrat"));
    x->nastavVzhled(vzhled_);
    x->setEnabled(prava.odebrat);
    if (!prava.odebrat) {
      // Keeps its place in the row, unseen and out of reach: nobody removes themselves here.
      QSizePolicy sp = x->sizePolicy();
      // A layout normally gives away the space of a hidden widget. Keeping it lets the role menus
      // of all editable rows line up, with or without a visible button.
      sp.setRetainSizeWhenHidden(true);
      x->setSizePolicy(sp);
      x->hide();
    }
    connect(x, &QPushButton::clicked, this, [this, c] { zeptejSeNaOdebrani(c); });
    odebrani_[c.id] = x;
    r->addWidget(x);
  } else {
    vpravo = text(q(Role::nazev(c.role)), 13, Styl::vedlejsi, vzhled_);
  }
  auto* w = radek(jmena, vpravo, 50);
  // The cast relies on radek giving its widget a QHBoxLayout. If that layout changes, this line
  // has to change with it, since static_cast checks nothing at run time.
  auto* r = static_cast<QHBoxLayout*>(w->layout());
  r->setSpacing(10);
  // The title block keeps its own height, centred in the row; a block of two lines gets room above and below,
  // so that neither line touches the card's outline or the divider.
  jmena->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  r->setAlignment(jmena, Qt::AlignVCenter);
  r->setContentsMargins(0, 8, 0, 8);
  return w;
}

void OrganizaceView::zeptejSeNaOdebrani(const Clen& c) {
  const QString titulek = QStringLiteral("Odebrat ") + q(PravaOrg::jmeno(c)) + QStringLiteral("?");
  // Nothing is removed if potvrd is unset or answers false. The top-level window is passed as the
  // parent, so the question belongs to the whole window, not to a row that a rebuild may discard.
  if (potvrd && potvrd(window(), titulek)) data_.odeber(c);
}

OrganizaceView::SModelem OrganizaceView::sModelem(OrgData::Zavislosti z, Vzhled v, OrgVyber* orgVyber,
                                                  QWidget* rodic) {
  // The model comes first because the page keeps a reference to it. It then becomes the page's
  // child, so deleting the page deletes both and the caller must not delete the model separately.
  auto* data = new OrgData(std::move(z));
  auto* strana = new OrganizaceView(*data, v, orgVyber, rodic);
  data->setParent(strana);
  return {strana, data};
}

}  // namespace tyrka
