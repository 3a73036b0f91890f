#include "app/ui/MenuAplikace.h"

#include <QAction>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QKeySequence>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QWidget>

#include <algorithm>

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
    if (p.ikona.size() == 16 * 16) {
      QImage obraz(16, 16, QImage::Format_ARGB32);
      for (int y = 0; y < 16; ++y)
        std::copy_n(p.ikona.data() + y * 16, 16, reinterpret_cast<uint32_t*>(obraz.scanLine(y)));
      a->setIcon(QIcon(QPixmap::fromImage(obraz)));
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

namespace {

// Calls a text field's own slot ("undo", "copy", …) on the focused widget; others ignore it.
void naZamereny(const char* slot) {
  if (QWidget* w = QApplication::focusWidget()) QMetaObject::invokeMethod(w, slot);
}

QAction* polozka(QMenu* menu, const QString& titulek, const QKeySequence& klavesa, std::function<void()> akce) {
  QAction* a = menu->addAction(titulek);
  a->setShortcut(klavesa);
  QObject::connect(a, &QAction::triggered, menu, [akce = std::move(akce)] {
    if (akce) akce();
  });
  return a;
}

}  // namespace

std::unique_ptr<QMenuBar> postavHlavniMenu(AkceHlavnihoMenu akce) {
  auto lista = std::make_unique<QMenuBar>();
  // Linux menu bars show no untitled menu: the application menu carries the program's name.
  QMenu* aplikace = lista->addMenu(QStringLiteral("Uxo Týrka"));
  polozka(aplikace, QStringLiteral("Nastavení…"), QKeySequence(Qt::CTRL | Qt::Key_Comma), akce.nastaveni);
  aplikace->addSeparator();
  polozka(aplikace, QStringLiteral("Ukončit Uxo Týrku"), QKeySequence(Qt::CTRL | Qt::Key_Q), akce.ukoncit);

  QMenu* upravy = lista->addMenu(QStringLiteral("Úpravy"));
  polozka(upravy, QStringLiteral("Zpět"), QKeySequence(Qt::CTRL | Qt::Key_Z), [] { naZamereny("undo"); });
  polozka(upravy, QStringLiteral("Znovu"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), [] { naZamereny("redo"); });
  upravy->addSeparator();
  polozka(upravy, QStringLiteral("Vyjmout"), QKeySequence(Qt::CTRL | Qt::Key_X), [] { naZamereny("cut"); });
  polozka(upravy, QStringLiteral("Kopírovat"), QKeySequence(Qt::CTRL | Qt::Key_C), [] { naZamereny("copy"); });
  polozka(upravy, QStringLiteral("Vložit"), QKeySequence(Qt::CTRL | Qt::Key_V), [] { naZamereny("paste"); });
  polozka(upravy, QStringLiteral("Vybrat vše"), QKeySequence(Qt::CTRL | Qt::Key_A), [] { naZamereny("selectAll"); });

  QMenu* okno = lista->addMenu(QStringLiteral("Okno"));
  polozka(okno, QStringLiteral("Zavřít"), QKeySequence(Qt::CTRL | Qt::Key_W), [] {
    if (QWidget* w = QApplication::activeWindow()) w->close();
  });
  polozka(okno, QStringLiteral("Celá obrazovka"), QKeySequence(Qt::CTRL | Qt::META | Qt::Key_F), [] {
    if (QWidget* w = QApplication::activeWindow()) w->setWindowState(w->windowState() ^ Qt::WindowFullScreen);
  });
  return lista;
}

}  // namespace tyrka
