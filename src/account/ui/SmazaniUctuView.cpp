/*
 * Shows the account deletion as two widgets that keep no deletion state of their own. Clicks and
 * typing become calls on the shared SmazaniUctu, and its zmeneno signal makes each widget's
 * obnov() read the model again. The step widget rebuilds its children only when the kind of
 * content changes. Otherwise it updates texts and enabled states in place, so the code field keeps
 * its focus while the user types. Both widgets hold the model by reference, so it must live as
 * long as they can still call it.
 */
#include "account/ui/SmazaniUctuView.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "ui-kit/DilySeznamu.h"
#include "ui-kit/StylKit.h"

namespace tyrka {

using namespace nastaveni;

namespace {

using K = SmazaniUctu::Krok;

// Blocks in exec() until the box is gone, while other events keep running. "Zrušit" is the default
// button, so a stray Return does not delete, and as the only button with the reject role it also
// answers Escape. zavreno remains for an end without either button.
SmazaniUctuTlacitko::Volba dialogZpravy(QWidget* rodic, const QString& titulek, const QString& zprava) {
  QMessageBox m(QMessageBox::Warning, titulek, titulek, QMessageBox::NoButton, rodic);
  m.setInformativeText(zprava);
  auto* zrusit = m.addButton(QStringLiteral("Zrušit"), QMessageBox::RejectRole);
  auto* smazat = m.addButton(QStringLiteral("Smazat"), QMessageBox::DestructiveRole);
  m.setDefaultButton(zrusit);
  m.exec();
  if (m.clickedButton() == smazat) return SmazaniUctuTlacitko::Volba::smazat;
  if (m.clickedButton() == zrusit) return SmazaniUctuTlacitko::Volba::zrusit;
  return SmazaniUctuTlacitko::Volba::zavreno;
}

// The system red for error texts.
QColor cervena(Vzhled v) { return v == Vzhled::tmavy ? QColor(0xFF, 0x45, 0x3A) : QColor(0xFF, 0x3B, 0x30); }

}  // namespace

SmazaniUctuTlacitko::SmazaniUctuTlacitko(SmazaniUctu& data, Vzhled v, QWidget* rodic)
    : QWidget(rodic), dialog(dialogZpravy), data_(data) {
  auto* r = new QHBoxLayout(this);
  r->setContentsMargins(0, 0, 0, 0);
  tlacitko_ = new TlacitkoStyl(QStringLiteral("Smazat účet"), this);
  tlacitko_->nastavVzhled(v);
  r->addWidget(tlacitko_);
  connect(tlacitko_, &QPushButton::clicked, this, [this] {
    data_.zacni();
    // An empty hook counts as zavreno: neither zrus() nor posliKod() runs, only the dialogZavren()
    // that follows every outcome.
    const Volba volba = dialog ? dialog(window(), QStringLiteral("Smazat účet?"), QString::fromUtf8(kZprava))
                               : Volba::zavreno;
    if (volba == Volba::zrusit) data_.zrus();
    if (volba == Volba::smazat) data_.posliKod();
    // Whatever closed it, a dialog that is gone leaves no confirmation pending.
    data_.dialogZavren();
  });
  connect(&data_, &SmazaniUctu::zmeneno, this, [this] { obnov(); });
  obnov();
}

// Any step other than nic disables the button, so a deletion under way cannot be started a second
// time.
void SmazaniUctuTlacitko::obnov() { tlacitko_->setEnabled(data_.krok() == K::nic); }

SmazaniUctuKrok::SmazaniUctuKrok(SmazaniUctu& data, Vzhled v, QWidget* rodic)
    : QWidget(rodic), data_(data), vzhled_(v) {
  obsah_ = new QVBoxLayout(this);
  obsah_->setContentsMargins(0, 0, 0, 0);
  connect(&data_, &SmazaniUctu::zmeneno, this, [this] { obnov(); });
  obnov();
}

// Can run inside a signal of a child it replaces, for example when returnPressed calls smaz() and
// the model changes step. The old content is therefore hidden at once, which frees its room in the
// layout, and deleted only later from the event loop.
void SmazaniUctuKrok::postav() {
  if (vnitrek_) {
    vnitrek_->hide();
    vnitrek_->deleteLater();
  }
  // Not every step creates all of these, so they are cleared first; otherwise the accessors and
  // obnov() would reach widgets about to be deleted.
  vnitrek_ = nullptr;
  pole_ = nullptr;
  potvrdit_ = nullptr;
  adresa_ = nullptr;
  chyba_ = nullptr;
  znovu_ = nullptr;
  zrusit_ = nullptr;
  // Recorded before the early return below, so obnov() does not rebuild on every signal while the
  // step shows nothing.
  postaveno_ = data_.krok();
  sAdresou_ = !data_.email().empty();
  postavenoKdy_ = true;
  const Vzhled v = vzhled_;

  if (postaveno_ == K::nic || postaveno_ == K::potvrzeni) return;
  vnitrek_ = new QWidget(this);
  obsah_->addWidget(vnitrek_);
  if (postaveno_ == K::hotovo) {
    auto* r = new QVBoxLayout(vnitrek_);
    r->setContentsMargins(0, 0, 0, 0);
    auto* l = text(QStringLiteral("Účet je smazán."), 13, Styl::text, v);
    l->setAlignment(Qt::AlignCenter);
    l->setMinimumHeight(46);
    r->addWidget(l);
    return;
  }

  // The code step.
  auto* s = new QVBoxLayout(vnitrek_);
  s->setContentsMargins(0, 12, 0, 12);
  s->setSpacing(10);
  // Without an address there is no field and no confirm button, only the error line and the two
  // text buttons.
  if (sAdresou_) {
    adresa_ = text(QString(), 13, Styl::text, v);
    adresa_->setWordWrap(true);
    s->addWidget(adresa_);
    auto* rada = new QHBoxLayout;
    rada->setSpacing(8);
    pole_ = new QLineEdit;
    pole_->setPlaceholderText(QStringLiteral("Kód"));
    pole_->setFrame(false);
    QFont f = pismo(15, QFont::Medium);
    pole_->setFont(f);
    pole_->setFixedSize(120, 32);
    pole_->setStyleSheet("QLineEdit { background: " + barva(Styl::plocha, v).name() + "; color: " +
                         barva(Styl::text, v).name() + "; border: none; border-radius: 10px; padding: 0 12px; }");
    // textEdited fires only for the user's edits, not for setText(), so writing the kept code back
    // does not loop.
    connect(pole_, &QLineEdit::textEdited, this, [this](const QString& t) {
      data_.nastavKod(t.toStdString());
      // The field shows what the code input rule kept.
      const QString kod = QString::fromStdString(data_.kod());
      if (pole_->text() != kod) pole_->setText(kod);
    });
    connect(pole_, &QLineEdit::returnPressed, this, [this] { data_.smaz(); });
    rada->addWidget(pole_);
    potvrdit_ = new TlacitkoStyl(QStringLiteral("Smazat účet"));
    potvrdit_->hlavni = true;
    potvrdit_->nastavVzhled(v);
    connect(potvrdit_, &QPushButton::clicked, this, [this] { data_.smaz(); });
    rada->addWidget(potvrdit_);
    rada->addStretch(1);
    s->addLayout(rada);
    // The field takes the keyboard as soon as the step is on screen.
    QTimer::singleShot(0, pole_, [p = pole_] { p->setFocus(Qt::OtherFocusReason); });
  }
  chyba_ = new QLabel;
  // Plain text shows any markup in a message literally.
  chyba_->setTextFormat(Qt::PlainText);
  chyba_->setWordWrap(true);
  chyba_->setFont(pismo(12));
  QPalette p = chyba_->palette();
  p.setColor(QPalette::WindowText, cervena(v));
  chyba_->setPalette(p);
  s->addWidget(chyba_);
  auto* dole = new QHBoxLayout;
  dole->setSpacing(16);
  auto* znovu = textoveTlacitko(QStringLiteral("Poslat znovu"), v);
  connect(znovu, &QPushButton::clicked, this, [this] { data_.posliKod(); });
  auto* zrusit = textoveTlacitko(QStringLiteral("Zrušit"), v);
  connect(zrusit, &QPushButton::clicked, this, [this] { data_.zrus(); });
  znovu_ = znovu;
  zrusit_ = zrusit;
  dole->addWidget(znovu);
  dole->addWidget(zrusit);
  dole->addStretch(1);
  s->addLayout(dole);
}

// Rebuilds on the first call, on a change of step, or when the address appears or disappears
// within the code step. Past the return below, chyba_ and znovu_ exist, while adresa_, pole_ and
// potvrdit_ may be null.
void SmazaniUctuKrok::obnov() {
  if (!postavenoKdy_ || data_.krok() != postaveno_ || (data_.krok() == K::kod && sAdresou_ != !data_.email().empty()))
    postav();
  if (postaveno_ != K::kod) return;
  if (adresa_) adresa_->setText(QStringLiteral("Kód jsme poslali na ") + QString::fromStdString(data_.email()));
  if (pole_) {
    const QString kod = QString::fromStdString(data_.kod());
    // Compared first because setText() moves the cursor to the end even when the text is the same.
    if (pole_->text() != kod) pole_->setText(kod);
  }
  if (potvrdit_) {
    potvrdit_->setText(data_.pracuje() ? QStringLiteral("Mažu…") : QStringLiteral("Smazat účet"));
    // Counts code points, not bytes: "12345" leaves the button disabled, "123456" enables it
    // unless work is running.
    potvrdit_->setEnabled(QString::fromStdString(data_.kod()).toUcs4().size() == 6 && !data_.pracuje());
    // The two labels differ in width, so the layout has to ask for the size again.
    potvrdit_->updateGeometry();
  }
  chyba_->setText(data_.chyba() ? QString::fromStdString(*data_.chyba()) : QString());
  chyba_->setVisible(data_.chyba().has_value());
  znovu_->setEnabled(!data_.pracuje());
}

// The widgets come back without a parent, so the caller must place them in one.
CastiSmazaniUctu castiSmazaniUctu(SmazaniUctu::Zavislosti z, QObject* vlastnik, Vzhled v) {
  auto* data = new SmazaniUctu(std::move(z), vlastnik);
  return {new SmazaniUctuTlacitko(*data, v), new SmazaniUctuKrok(*data, v), data};
}

}  // namespace tyrka
