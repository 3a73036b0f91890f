#include "app/ui/MenuAplikace.h"

#include <QAction>
#include <QKeySequence>
#include <QMenu>

namespace tyrka {

namespace {

void pridej(QMenu& menu, const std::vector<PolozkaMenu>& polozky,
            const std::shared_ptr<std::function<void(const PolozkaMenu&)>>& naVolbu) {
  for (const auto& p : polozky) {
    const QString titulek = QString::fromStdString(p.titulek);
    switch (p.akce) {
      case PolozkaMenu::Akce::oddelovac:
        menu.addSeparator();
        continue;
      case PolozkaMenu::Akce::podmenu: {
        auto* pod = menu.addMenu(titulek);  // owned by the menu
        pridej(*pod, p.podmenu, naVolbu);
        continue;
      }
      default:
        break;
    }
    QAction* a = menu.addAction(titulek);
    if (p.akce == PolozkaMenu::Akce::zadna) {
      a->setEnabled(false);
      continue;
    }
    if (p.zaskrtnuto) {
      a->setCheckable(true);
      a->setChecked(true);
    }
    if (!p.tip.empty()) a->setToolTip(QString::fromStdString(p.tip));
    if (!p.zkratka.empty()) a->setShortcut(QKeySequence(QString::fromStdString(p.zkratka)));
    QObject::connect(a, &QAction::triggered, &menu, [naVolbu, p] { (*naVolbu)(p); });
  }
  menu.setToolTipsVisible(true);
}

}  // namespace

std::unique_ptr<QMenu> postavMenu(const std::vector<PolozkaMenu>& polozky,
                                  std::function<void(const PolozkaMenu&)> naVolbu) {
  auto menu = std::make_unique<QMenu>();
  pridej(*menu, polozky, std::make_shared<std::function<void(const PolozkaMenu&)>>(std::move(naVolbu)));
  return menu;
}

}  // namespace tyrka
