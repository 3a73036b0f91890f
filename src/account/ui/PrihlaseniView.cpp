/*
 * Builds the sign-in form once, with all three step pages in one stack, and turns typing and
 * clicks into calls on the shared PrihlaseniData. Input is written to the model, the model
 * announces zmeneno, and obnov() copies the state back into the widgets. The code cells follow the
 * same loop on their own: they hold no text and draw the model's code after each change. obnov()
 * switches the page before zamer() moves the keyboard focus, because the focus has to land on a
 * field of the current page.
 */
#include "account/ui/PrihlaseniView.h"

#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QStackedLayout>
#include <QTextBlock>
#include <QTextCharFormat>
#include <QTextDocument>
#include <QTextFragment>
#include <QTimer>
#include <QVBoxLayout>

#include "account/AdresyUctu.h"
#include "account/ui/StylUctu.h"

namespace tyrka {

using stylUctu::barva;
using stylUctu::Odkaz;
using stylUctu::pismo;
using stylUctu::PlneTlacitko;
using Krok = PrihlaseniData::Krok;

namespace {

// Six cells of 38 with five gaps of 8 make 6 * 38 + 5 * 8 = 268, which fits the 284 left inside
// the form (340 less 28 on each side). The widget's size, the drawing and the input-method
// rectangle all derive from these three.
constexpr int kSirkaBunky = 38;
constexpr int kVyskaBunky = 46;
constexpr int kMezeraBunek = 8;
constexpr const char* kSouhlas = "Pokračováním souhlasíš se Zásadami ochrany osobních údajů.";

QString qs(const std::string& s) { return QString::fromStdString(s); }

// A row of links 16 pt apart with 4 pt more space above.
QWidget* radekOdkazu(std::initializer_list<QWidget*> odkazy, QWidget* rodic) {
  // The links arrive without a parent; adding them to the layout makes the row their owner. The
  // stretches at both ends keep the group centred, also when one of the links is hidden.
  auto* radek = new QWidget(rodic);
  auto* l = new QHBoxLayout(radek);
  l->setContentsMargins(0, 4, 0, 0);
  l->setSpacing(16);
  l->addStretch(1);
  for (auto* o : odkazy) l->addWidget(o);
  l->addStretch(1);
  return radek;
}

QVBoxLayout* sloupec(QWidget* w) {
  auto* l = new QVBoxLayout(w);
  l->setContentsMargins(0, 0, 0, 0);
  l->setSpacing(12);
  return l;
}

}  // namespace

// ---- the code cells ----------------------------------------------------------------------------------------

KodovaPole::KodovaPole(std::shared_ptr<PrihlaseniData> data, Vzhled v, QWidget* rodic)
    : QWidget(rodic), data_(std::move(data)), vzhled_(v) {
  setFocusPolicy(Qt::StrongFocus);
  setAttribute(Qt::WA_InputMethodEnabled);
  setCursor(Qt::IBeamCursor);
  setFixedSize(sizeHint());
  connect(data_.get(), &PrihlaseniData::zmeneno, this, qOverload<>(&QWidget::update));
}

QSize KodovaPole::sizeHint() const { return {6 * kSirkaBunky + 5 * kMezeraBunek, kVyskaBunky}; }

// Cells repeat every 38 + 8 = 46: cell 2 starts at 92, cell 5 starts at 230 and ends at 268, the
// widget's right edge.
QRectF KodovaPole::bunka(int i) const {
  return {static_cast<double>(i * (kSirkaBunky + kMezeraBunek)), 0, kSirkaBunky, kVyskaBunky};
}

void KodovaPole::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setOpacity(data_->pracuje() ? 0.5 : 1.0);
  // Split by code point, not by UTF-16 unit, so a character outside the basic plane takes one cell
  // instead of two.
  const QList<uint> znaky = qs(data_->kod()).toUcs4();
  // The cell the next character goes to: with three typed it is cell 3. With all six filled, the
  // cap at 5 keeps the outline on the last cell instead of past the end.
  const int dalsi = std::min<int>(static_cast<int>(znaky.size()), 5);
  QFont f = pismo(22, QFont::Medium);
  f.setStyleHint(QFont::SansSerif);
  p.setFont(f);
  for (int i = 0; i < 6; ++i) {
    const QRectF r = bunka(i).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath tvar;
    tvar.addRoundedRect(r, 10, 10);
    p.fillPath(tvar, barva(Styl::plocha, vzhled_));
    if (hasFocus() && i == dalsi) {
      p.setPen(QPen(barva(Styl::vedlejsi, vzhled_), 1));
      p.drawPath(tvar);
    }
    if (i < znaky.size()) {
      p.setPen(barva(Styl::text, vzhled_));
      const char32_t znak = znaky[i];
      p.drawText(r, Qt::AlignCenter, QString::fromUcs4(&znak, 1));
    }
  }
}

// Common end of typing, paste and input method. There is no cursor: text goes after the existing
// code, and nastavKod() decides what of it stays. Empty text returns early, so an input-method
// event that only updates a composition leaves the model alone.
void KodovaPole::pridej(const QString& text) {
  if (text.isEmpty()) return;
  data_->nastavKod(data_->kod() + text.toStdString());
}

void KodovaPole::keyPressEvent(QKeyEvent* udalost) {
  if (udalost->matches(QKeySequence::Paste)) {
    pridej(QApplication::clipboard()->text());
    return;
  }
  if (udalost->key() == Qt::Key_Backspace) {
    // Removes a whole code point; cutting the last byte of the UTF-8 string could leave half a
    // character. On an empty code the key is still consumed.
    QList<uint> znaky = qs(data_->kod()).toUcs4();
    if (!znaky.isEmpty()) {
      znaky.removeLast();
      data_->nastavKod(QString::fromUcs4(reinterpret_cast<const char32_t*>(znaky.constData()), znaky.size()).toStdString());
    }
    return;
  }
  const QString text = udalost->text();
  // Return, Escape and other control characters fail isPrint(), and Ctrl or Alt combinations count
  // as shortcuts rather than text; these fall through to the base class, which leaves the event to
  // the parent.
  if (!text.isEmpty() && text.at(0).isPrint() && !(udalost->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
    pridej(text);
    return;
  }
  QWidget::keyPressEvent(udalost);
}

void KodovaPole::inputMethodEvent(QInputMethodEvent* udalost) {
  pridej(udalost->commitString());
  udalost->accept();
}

QVariant KodovaPole::inputMethodQuery(Qt::InputMethodQuery dotaz) const {
  switch (dotaz) {
    case Qt::ImEnabled:
      return true;
    case Qt::ImCursorRectangle:
      return bunka(std::min<int>(static_cast<int>(qs(data_->kod()).toUcs4().size()), 5)).toRect();
    case Qt::ImHints:
      return static_cast<int>(Qt::ImhDigitsOnly);
    default:
      return QWidget::inputMethodQuery(dotaz);
  }
}

void KodovaPole::mousePressEvent(QMouseEvent*) { setFocus(Qt::MouseFocusReason); }
void KodovaPole::focusInEvent(QFocusEvent*) { update(); }
void KodovaPole::focusOutEvent(QFocusEvent*) { update(); }

// ---- the form ------------------------------------------------------------------------------------------------

QString PrihlaseniView::souhlas() {
  // The Markdown is parsed and then rebuilt fragment by fragment, which yields just escaped text
  // and a bare link; toHtml() would add a whole page with its own fonts. Text and address are
  // escaped because the result is shown as rich text, where a plain & could start an entity.
  const QString md = QStringLiteral("Pokračováním souhlasíš se [Zásadami ochrany osobních údajů](%1).")
                         .arg(QString::fromUtf8(AdresyUctu::adresaSoukromi().data(),
                                                static_cast<qsizetype>(AdresyUctu::adresaSoukromi().size())));
  QTextDocument dokument;
  dokument.setMarkdown(md, QTextDocument::MarkdownDialectCommonMark);
  // A link the Markdown reader did not make leaves the plain sentence.
  QString html;
  for (QTextBlock b = dokument.begin(); b.isValid(); b = b.next()) {
    for (auto it = b.begin(); !it.atEnd(); ++it) {
      const QTextFragment f = it.fragment();
      const QString text = f.text().toHtmlEscaped();
      const QString odkaz = f.charFormat().anchorHref();
      html += odkaz.isEmpty() ? text : QStringLiteral("<a href=\"%1\">%2</a>").arg(odkaz.toHtmlEscaped(), text);
    }
  }
  if (!html.contains(QStringLiteral("<a "))) return QString::fromUtf8(kSouhlas);
  return html;
}

PrihlaseniView::PrihlaseniView(std::shared_ptr<PrihlaseniData> data, Vzhled v,
                               std::function<void(const std::string&)> otevriAdresu, QWidget* rodic)
    : QWidget(rodic), data_(std::move(data)), vzhled_(v), ukazanyKrok_(data_->krok()) {
  auto* vnejsi = new QVBoxLayout(this);
  vnejsi->setContentsMargins(0, 0, 0, 0);
  vnejsi->addStretch(1);
  auto* formular = new QWidget(this);
  formular->setFixedWidth(340);
  vnejsi->addWidget(formular, 0, Qt::AlignHCenter);
  vnejsi->addStretch(1);

  auto* l = new QVBoxLayout(formular);
  l->setContentsMargins(28, 0, 28, 18);
  l->setSpacing(18);
  QPalette pal = palette();
  pal.setColor(QPalette::WindowText, barva(Styl::text, v));
  pal.setColor(QPalette::Text, barva(Styl::text, v));
  formular->setPalette(pal);

  auto* nadpis = new QLabel(QStringLiteral("Přihlášení"), formular);
  nadpis->setFont(pismo(17, QFont::DemiBold));
  nadpis->setAlignment(Qt::AlignCenter);
  l->addWidget(nadpis);

  auto* krokyObal = new QWidget(formular);
  kroky_ = new QStackedLayout(krokyObal);
  l->addWidget(krokyObal);

  // The e-mail step.
  krokEmail_ = new QWidget(krokyObal);
  {
    auto* s = sloupec(krokEmail_);
    email_ = stylUctu::pole(QStringLiteral("E-mail"), v, krokEmail_);
    // textEdited fires for the user's typing only, not for setText(), so obnov() can write into
    // the field without calling the model back.
    connect(email_, &QLineEdit::textEdited, this, [this](const QString& t) { data_->nastavEmail(t.toStdString()); });
    connect(email_, &QLineEdit::returnPressed, this, [this] { data_->posliKod(); });
    s->addWidget(email_);
    pozvanka_ = stylUctu::pole(QStringLiteral("Kód pozvánky"), v, krokEmail_);
    connect(pozvanka_, &QLineEdit::textEdited, this, [this](const QString& t) { data_->nastavPozvanku(t.toStdString()); });
    connect(pozvanka_, &QLineEdit::returnPressed, this, [this] { data_->posliKod(); });
    s->addWidget(pozvanka_);
    auto* souhlasText = new QLabel(souhlas(), krokEmail_);
    souhlasText->setFont(pismo(11));
    souhlasText->setWordWrap(true);
    souhlasText->setAlignment(Qt::AlignCenter);
    souhlasText->setTextFormat(Qt::RichText);
    // name() gives #rrggbb without alpha. The value is needed twice, because rich text draws a
    // link in the palette's link colour unless the anchor carries its own style.
    const QString vedlejsi = barva(Styl::vedlejsi, v).name();
    souhlasText->setStyleSheet(QStringLiteral("QLabel { color: %1; }").arg(vedlejsi));
    // The link in the secondary colour too, underlined.
    souhlasText->setText(souhlas().replace(
        QStringLiteral("<a "), QStringLiteral("<a style=\"color: %1; text-decoration: underline;\" ").arg(vedlejsi)));
    connect(souhlasText, &QLabel::linkActivated, this, [otevriAdresu](const QString& adresa) {
      if (otevriAdresu) otevriAdresu(adresa.toStdString());
    });
    s->addWidget(souhlasText);
    pokracovat_ = new PlneTlacitko(QStringLiteral("Pokračovat"), v, 36, 10, 13, QFont::Medium, krokEmail_);
    connect(pokracovat_, &QPushButton::clicked, this, [this] { data_->posliKod(); });
    s->addWidget(pokracovat_);
    mamPozvanku_ = new Odkaz(QStringLiteral("Mám pozvánku"), v);
    connect(mamPozvanku_, &QPushButton::clicked, this, [this] {
      // The error line is shared by the steps, so an old error is cleared before the form changes
      // above it. obnov() then replaces this link with the invitation field.
      data_->nastavChybu(std::nullopt);
      data_->nastavMamPozvanku(true);
    });
    auto* kodem = new Odkaz(QStringLiteral("Přihlásit kódem"), v);
    connect(kodem, &QPushButton::clicked, this, [this] {
      data_->nastavChybu(std::nullopt);
      data_->nastavKrok(Krok::kodCRM);
    });
    s->addWidget(radekOdkazu({mamPozvanku_, kodem}, krokEmail_));
  }
  kroky_->addWidget(krokEmail_);

  // The code step.
  krokKod_ = new QWidget(krokyObal);
  {
    auto* s = sloupec(krokKod_);
    adresa_ = new QLabel(krokKod_);
    adresa_->setAlignment(Qt::AlignCenter);
    QPalette pa = adresa_->palette();
    pa.setColor(QPalette::WindowText, barva(Styl::vedlejsi, v));
    adresa_->setPalette(pa);
    adresa_->setFont(pismo(13));
    s->addWidget(adresa_);
    kod_ = new KodovaPole(data_, v, krokKod_);
    s->addWidget(kod_, 0, Qt::AlignHCenter);
    auto* jiny = new Odkaz(QStringLiteral("Jiný e-mail"), v);
    connect(jiny, &QPushButton::clicked, this, [this] {
      data_->nastavChybu(std::nullopt);
      data_->nastavKrok(Krok::email);
    });
    auto* znovu = new Odkaz(QStringLiteral("Poslat znovu"), v);
    connect(znovu, &QPushButton::clicked, this, [this] { data_->posliKod(); });
    s->addWidget(radekOdkazu({jiny, znovu}, krokKod_));
  }
  kroky_->addWidget(krokKod_);

  // The pasted-code step.
  krokCRM_ = new QWidget(krokyObal);
  {
    auto* s = sloupec(krokCRM_);
    kodCRM_ = stylUctu::pole(QStringLiteral("Kód"), v, krokCRM_);
    connect(kodCRM_, &QLineEdit::textEdited, this, [this](const QString& t) { data_->nastavKodCRM(t.toStdString()); });
    connect(kodCRM_, &QLineEdit::returnPressed, this, [this] { data_->ulozKodCRM(); });
    s->addWidget(kodCRM_);
    prihlasit_ = new PlneTlacitko(QStringLiteral("Přihlásit"), v, 36, 10, 13, QFont::Medium, krokCRM_);
    connect(prihlasit_, &QPushButton::clicked, this, [this] { data_->ulozKodCRM(); });
    s->addWidget(prihlasit_);
    auto* emailem = new Odkaz(QStringLiteral("Přihlásit e-mailem"), v);
    connect(emailem, &QPushButton::clicked, this, [this] { data_->nastavKrok(Krok::email); });
    s->addWidget(radekOdkazu({emailem}, krokCRM_));
    // This page has fewer rows than the e-mail page; the stretch takes the spare height so the
    // rows stay together at the top.
    s->addStretch(1);
  }
  kroky_->addWidget(krokCRM_);

  // A blank and two lines of fixed height reserve the place, so an error appearing or wrapping
  // onto a second line moves nothing.
  chyba_ = new QLabel(QStringLiteral(" "), formular);
  chyba_->setFont(pismo(12));
  chyba_->setAlignment(Qt::AlignCenter);
  chyba_->setWordWrap(true);
  chyba_->setFixedHeight(QFontMetrics(chyba_->font()).height() * 2);
  l->addWidget(chyba_);

  connect(data_.get(), &PrihlaseniData::zmeneno, this, [this] { obnov(); });
  obnov();
  // The first field takes the keyboard once the form is on screen.
  QTimer::singleShot(0, this, [this] { zamer(); });
}

PrihlaseniView::~PrihlaseniView() = default;

void PrihlaseniView::zamer() {
  // Picks the field from the model's step, not from the page on screen. The invitation field is
  // not a target: the e-mail step starts at the address.
  switch (data_->krok()) {
    case Krok::email:
      email_->setFocus(Qt::OtherFocusReason);
      break;
    case Krok::kod:
      kod_->setFocus(Qt::OtherFocusReason);
      break;
    case Krok::kodCRM:
      kodCRM_->setFocus(Qt::OtherFocusReason);
      break;
  }
}

void PrihlaseniView::obnov() {
  const PrihlaseniData& d = *data_;
  switch (d.krok()) {
    case Krok::email:
      kroky_->setCurrentWidget(krokEmail_);
      break;
    case Krok::kod:
      kroky_->setCurrentWidget(krokKod_);
      break;
    case Krok::kodCRM:
      kroky_->setCurrentWidget(krokCRM_);
      break;
  }
  // Written only when different: setText() moves the cursor to the end, which on each keystroke
  // would throw it out of the middle of a word being corrected.
  if (email_->text() != qs(d.email())) email_->setText(qs(d.email()));
  if (pozvanka_->text() != qs(d.pozvanka())) pozvanka_->setText(qs(d.pozvanka()));
  if (kodCRM_->text() != qs(d.kodCRM())) kodCRM_->setText(qs(d.kodCRM()));
  pozvanka_->setVisible(d.mamPozvanku());
  mamPozvanku_->setVisible(!d.mamPozvanku());
  pokracovat_->setText(d.pracuje() ? QStringLiteral("Posílám…") : QStringLiteral("Pokračovat"));
  pokracovat_->setEnabled(d.emailPlatny() && !d.pracuje());
  prihlasit_->setEnabled(d.kodCRMVyplnen() && !d.pracuje());
  // The address the code went to: spaces and tabs trimmed, nothing else changed.
  std::string adresa = d.email();
  // For "  a@b " the first kept index is 2 and the last is 4, so three characters remain. A blank
  // address finds nothing and must not reach substr(), which throws for npos.
  const auto a = adresa.find_first_not_of(" \t");
  adresa = a == std::string::npos ? std::string() : adresa.substr(a, adresa.find_last_not_of(" \t") - a + 1);
  // 284 is the form's 340 less its two side margins of 28; a longer address ends in an ellipsis
  // instead of being cut off mid-letter.
  adresa_->setText(adresa_->fontMetrics().elidedText(qs(adresa), Qt::ElideRight, 284));
  QPalette pc = chyba_->palette();
  QColor c = barva(Styl::vedlejsi, vzhled_);
  if (!d.chyba()) c.setAlpha(0);
  pc.setColor(QPalette::WindowText, c);
  chyba_->setPalette(pc);
  chyba_->setText(d.chyba() ? qs(*d.chyba()) : QStringLiteral(" "));
  kod_->update();
  // Typing passes through obnov() as well. Moving the focus each time would pull the user from the
  // invitation field back to the e-mail field, so only a new step does it.
  if (d.krok() != ukazanyKrok_) {
    ukazanyKrok_ = d.krok();
    zamer();
  }
}

}  // namespace tyrka
