#include "organizations/ui/SdiletNahravku.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include "base/AktivniOrg.h"
#include "base/StavOrg.h"
#include "ui-kit/StylKnihovny.h"
#include "organizations/ui/TextQt.h"
#include "organizations/ui/Vyskakovaci.h"
#include "platform/sys/Sbernice.h"
#include "ui-kit/Ikony.h"
#include "ui-kit/StylKit.h"

namespace tyrka {

namespace {

using stylKnihovny::barva;
using stylKnihovny::pismo;

constexpr int kNahore = 10;
constexpr int kTitul = 17 + 4;
constexpr int kMaxSeznam = 320;
const QColor kCervena(0xE5, 0x48, 0x4D);

}  // namespace

class SdiletNahravku::Odber {
 public:
  sys::Odber odber;
};

// ---- SeznamSdileni ----

SeznamSdileni::SeznamSdileni(SdileniNahravky& model, QWidget* rodic)
    : QWidget(rodic), model_(model), vzhled_(vzhledPlochy()) {
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  connect(&model_, &SdileniNahravky::zmeneno, this, [this] {
    updateGeometry();
    adjustSize();
    update();
  });
}

void SeznamSdileni::nastavVzhled(Vzhled v) {
  vzhled_ = v;
  update();
}

int SeznamSdileni::vyskaClenu() const {
  const auto& s = model_.stav();
  const int n = s ? static_cast<int>(s->clenove.size()) : 0;
  return std::min(kMaxSeznam, n * kRadek + std::max(0, n - 1) * 2);
}

QRect SeznamSdileni::radek(int i) const {
  const auto& s = model_.stav();
  const bool prazdne = !s || s->clenove.empty();
  const int zacatek = kNahore + kTitul + (prazdne ? 20 : 0);
  return {0, zacatek + i * (kRadek + 2) - posun_, kSirka, kRadek};
}

QSize SeznamSdileni::sizeHint() const {
  const auto& s = model_.stav();
  const bool prazdne = !s || s->clenove.empty();
  int h = kNahore + kTitul + (prazdne ? 20 : 0) + vyskaClenu();
  if (model_.chyba()) h += 4 + QFontMetrics(pismo(11)).height() * 2;
  return {kSirka, h + kNahore};
}

void SeznamSdileni::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(barva(Styl::okrajKarty, vzhled_), 1));
  p.setBrush(barva(Styl::karta, vzhled_));
  p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 11, 11);
  p.setFont(pismo(13, QFont::DemiBold));
  p.setPen(barva(Styl::text, vzhled_));
  p.drawText(QRect(10, kNahore, kSirka - 20, 17), Qt::AlignVCenter | Qt::AlignLeft, QStringLiteral("Sdílet"));
  const auto& s = model_.stav();
  if (!s) return;
  if (s->clenove.empty()) {
    p.setFont(pismo(13));
    p.setPen(barva(Styl::vedlejsi, vzhled_));
    p.drawText(QRect(10, kNahore + kTitul, kSirka - 20, 18), Qt::AlignVCenter | Qt::AlignLeft,
               QStringLiteral("V organizaci nikdo další není."));
  }
  const QRect seznam(0, kNahore + kTitul, kSirka, vyskaClenu());
  p.save();
  p.setClipRect(seznam);
  p.setOpacity(model_.pracuje() ? 0.5 : 1.0);
  for (int i = 0; i < static_cast<int>(s->clenove.size()); ++i) {
    const auto& c = s->clenove[static_cast<std::size_t>(i)];
    const QRect r = radek(i).adjusted(10, 0, -10, 0);
    const bool zaskrtnuto = std::find(s->sdileno.begin(), s->sdileno.end(), c.id) != s->sdileno.end();
    kresliSymbol(p, zaskrtnuto ? QStringLiteral("checkmark.square.fill") : QStringLiteral("square"),
                 QRectF(r.left(), r.top(), 16, r.height()), 14, VahaSymbolu::stredni,
                 barva(zaskrtnuto ? Styl::text : Styl::vedlejsi, vzhled_));
    const QFont roleFont = pismo(12);
    const QString role = qText(Role::nazev(c.role));
    const int sirkaRole = QFontMetrics(roleFont).horizontalAdvance(role);
    p.setFont(roleFont);
    p.setPen(barva(Styl::vedlejsi, vzhled_));
    const QRect roleR(r.right() - sirkaRole, r.top(), sirkaRole, r.height());
    p.drawText(roleR, Qt::AlignVCenter | Qt::AlignRight, role);
    const QFont f = pismo(13);
    p.setFont(f);
    p.setPen(barva(Styl::text, vzhled_));
    const QRect jmeno(r.left() + 26, r.top(), std::max(0, roleR.left() - 12 - r.left() - 26), r.height());
    p.drawText(jmeno, Qt::AlignVCenter | Qt::AlignLeft,
               QFontMetrics(f).elidedText(qText(c.zobrazeneJmeno()), Qt::ElideRight, jmeno.width()));
  }
  p.restore();
  if (model_.chyba()) {
    p.setFont(pismo(11));
    p.setPen(kCervena);
    p.drawText(QRect(10, seznam.bottom() + 1 + 4, kSirka - 20, height() - seznam.bottom() - 4 - kNahore),
               Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, qText(*model_.chyba()));
  }
}

void SeznamSdileni::mouseReleaseEvent(QMouseEvent* e) {
  const auto& s = model_.stav();
  if (!s || model_.pracuje() || e->button() != Qt::LeftButton) return;
  const QRect seznam(0, kNahore + kTitul, kSirka, vyskaClenu());
  if (!seznam.contains(e->position().toPoint())) return;
  for (int i = 0; i < static_cast<int>(s->clenove.size()); ++i)
    if (radek(i).contains(e->position().toPoint())) {
      const std::string id = s->clenove[static_cast<std::size_t>(i)].id;
      model_.prepni(id);
      return;
    }
}

void SeznamSdileni::wheelEvent(QWheelEvent* e) {
  // The members beyond the list's 320 pt scroll into view.
  const auto& s = model_.stav();
  const int n = s ? static_cast<int>(s->clenove.size()) : 0;
  const int cela = n * kRadek + std::max(0, n - 1) * 2;
  const int nejvic = std::max(0, cela - vyskaClenu());
  const int novy = std::clamp(posun_ - e->angleDelta().y() / 4, 0, nejvic);
  if (novy != posun_) {
    posun_ = novy;
    update();
  }
  e->accept();
}

// ---- SdiletNahravku ----

SdiletNahravku::SdiletNahravku(std::string typ, std::string id, std::optional<std::string> kdo,
                               std::optional<std::string> org, SluzbaTyrky sluzba, QWidget* rodic)
    : QPushButton(rodic), model_(SdileniNahravky::Zavislosti{.sluzba = std::move(sluzba)}), vzhled_(vzhledPlochy()), odber_(std::make_unique<Odber>()) {
  setToolTip(QStringLiteral("Sdílet"));
  setCursor(Qt::PointingHandCursor);
  setFlat(true);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  connect(&model_, &SdileniNahravky::zmeneno, this, [this] { obnov(); });
  connect(this, &QPushButton::clicked, this, [this] {
    if (seznam())
      ramecek_->hide();
    else
      otevri();
  });
  odber_->odber = sys::Sbernice::sdilena().prihlas(std::string(AktivniOrg::zmena), [this](const nlohmann::json&) {
    model_.overKlic();
  });
  model_.nastav(std::move(typ), std::move(id), std::move(kdo), std::move(org));
  obnov();
}

SdiletNahravku::~SdiletNahravku() { delete ramecek_; }

void SdiletNahravku::nastavVzhled(Vzhled v) {
  vzhled_ = v;
  if (seznam_) seznam_->nastavVzhled(v);
  update();
}

SeznamSdileni* SdiletNahravku::seznam() const { return ramecek_ && ramecek_->isVisible() ? seznam_ : nullptr; }

void SdiletNahravku::otevri() {
  if (!model_.stav()) return;
  if (!ramecek_) {
    seznam_ = new SeznamSdileni(model_);
    ramecek_ = new Vyskakovaci(this, seznam_);
  }
  seznam_->nastavVzhled(vzhled_);
  ramecek_->umisti(true);
}

void SdiletNahravku::obnov() {
  setVisible(model_.stav().has_value());
  if (!model_.stav() && ramecek_) ramecek_->hide();
  if (ramecek_ && ramecek_->isVisible()) ramecek_->umisti(true);
  updateGeometry();
  update();
}

QSize SdiletNahravku::sizeHint() const {
  const auto& s = model_.stav();
  if (!s || s->sdileno.empty()) return {32, 32};
  const int cislo = QFontMetrics(pismo(11, QFont::DemiBold)).horizontalAdvance(QString::number(s->sdileno.size()));
  return {std::max(32, 14 + 16 + 3 + cislo + 14), 32};
}

void SdiletNahravku::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  if (isDown()) p.setOpacity(0.7);
  p.setPen(Qt::NoPen);
  p.setBrush(barva(Styl::tlacitko, vzhled_));
  p.drawRoundedRect(QRectF(rect()), 10, 10);
  const auto& s = model_.stav();
  const QColor text = barva(Styl::text, vzhled_);
  if (!s || s->sdileno.empty()) {
    kresliSymbol(p, QStringLiteral("person.badge.plus"), QRectF(rect()), 14, VahaSymbolu::stredni, text);
    return;
  }
  const QString cislo = QString::number(s->sdileno.size());
  QFont f = pismo(11, QFont::DemiBold);
  f.setStyleHint(QFont::Monospace);
  const int sirkaCisla = QFontMetrics(f).horizontalAdvance(cislo);
  const int obsah = 16 + 3 + sirkaCisla;
  const int x = (width() - obsah) / 2;
  kresliSymbol(p, QStringLiteral("person.2.fill"), QRectF(x, 0, 16, height()), 14, VahaSymbolu::stredni, text);
  p.setFont(f);
  p.setPen(text);
  p.drawText(QRect(x + 19, 0, sirkaCisla + 2, height()), Qt::AlignVCenter | Qt::AlignLeft, cislo);
}

}  // namespace tyrka
