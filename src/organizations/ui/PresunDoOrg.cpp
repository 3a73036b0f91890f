#include "organizations/ui/PresunDoOrg.h"

#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QPointer>

#include "organizations/OrgVyber.h"
#include "organizations/ui/TextQt.h"
#include "organizations/PresunNahravky.h"
#include "organizations/ui/OrgNabidka.h"
#include "ui-kit/StylKit.h"

namespace tyrka {

namespace {

// The organisations as items of `menu`; a choice asks the chooser to move the recording.
void pridejPolozky(QMenu& menu, OrgVyber& v, const CilPresunu& cil, const PresunDoOrg::Hotovo& hotovo) {
  for (const OrgPolozka& o : v.organizace()) {
    QAction* a = menu.addAction(qText(o.nazev));
    if (o.id == cil.org) {
      a->setCheckable(true);
      a->setChecked(true);
    }
    QObject::connect(a, &QAction::triggered, &v, [&v, klic = cil.klic, org = o.id, hotovo] {
      v.presun(klic, org, hotovo);
    });
  }
}

}  // namespace

PresunDoOrg::Hotovo PresunDoOrg::vychoziHotovo(QWidget* rodic, Upozorneni upozorneni) {
  QPointer<QWidget> r(rodic);
  return [r, upozorneni = std::move(upozorneni)](const std::optional<std::string>& chyba) {
    if (!chyba) return;
    if (upozorneni) {
      upozorneni(r, qText(*chyba));
      return;
    }
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Nepřesunuto"), QStringLiteral("Nepřesunuto"),
                    QMessageBox::Ok, r ? r->window() : nullptr);
    box.setInformativeText(qText(*chyba));
    box.exec();
  };
}

PresunDoOrg::PresunDoOrg(OrgVyber& v, std::vector<std::string> klice, Hotovo hotovo, QWidget* rodic)
    : QAbstractButton(rodic), v_(v), klice_(std::move(klice)), hotovo_(hotovo ? std::move(hotovo) : vychoziHotovo(this)),
      vzhled_(vzhledPlochy()) {
  setCursor(Qt::PointingHandCursor);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  connect(&v_, &OrgVyber::zmeneno, this, [this] { obnov(); });
  connect(this, &QAbstractButton::clicked, this, [this] {
    const auto cil = cilPresunu(v_.organizace(), v_.moje(), klice_);
    if (!cil) return;
    QMenu menu(this);
    pridejPolozky(menu, v_, *cil, hotovo_);
    menu.exec(mapToGlobal(QPoint(0, height() + 4)));
  });
  obnov();
}

void PresunDoOrg::obnov() {
  setVisible(cilPresunu(v_.organizace(), v_.moje(), klice_).has_value());
  updateGeometry();
  update();
}

void PresunDoOrg::nastavVzhled(Vzhled v) {
  vzhled_ = v;
  update();
}

QString PresunDoOrg::nazev() const {
  const auto cil = cilPresunu(v_.organizace(), v_.moje(), klice_);
  if (cil)
    for (const OrgPolozka& o : v_.organizace())
      if (o.id == cil->org) return qText(o.nazev);
  return QStringLiteral("Organizace");
}

QSize PresunDoOrg::sizeHint() const { return kapsleOrg::velikost(nazev(), 200); }

void PresunDoOrg::paintEvent(QPaintEvent*) {
  QPainter p(this);
  kapsleOrg::kresli(p, rect(), nazev(), vzhled_, isDown() ? 0.7 : 1.0);
}

void PresunDoOrg::pridejDoMenu(QMenu& menu, OrgVyber& v, const std::vector<std::string>& klice, Hotovo hotovo) {
  const auto cil = cilPresunu(v.organizace(), v.moje(), klice);
  if (!cil) return;
  QMenu* podmenu = menu.addMenu(QStringLiteral("Přesunout do organizace"));
  pridejPolozky(*podmenu, v, *cil, hotovo ? hotovo : vychoziHotovo(menu.parentWidget()));
}

}  // namespace tyrka
