#pragma once
// The context menu's items as a QMenu: titles, check marks, tooltips, shortcuts, disabled placeholders and
// submenus; choosing an item calls `naVolbu` with it (once, on the main thread). Main thread only.

#include <functional>
#include <memory>
#include <vector>

#include "app/KontextoveMenu.h"

class QMenu;
class QMenuBar;

namespace tyrka {

std::unique_ptr<QMenu> postavMenu(const std::vector<PolozkaMenu>& polozky,
                                  std::function<void(const PolozkaMenu&)> naVolbu);

// The application's main menu, for the windows of the program to show: the application menu ("Nastavení…",
// "Ukončit Uxo Týrku"), "Úpravy" (undo, redo, cut, copy, paste, select all on the focused text field) and "Okno"
// (close, full screen on the active window).
struct AkceHlavnihoMenu {
  std::function<void()> nastaveni;
  std::function<void()> ukoncit;
};
std::unique_ptr<QMenuBar> postavHlavniMenu(AkceHlavnihoMenu akce);

}  // namespace tyrka
