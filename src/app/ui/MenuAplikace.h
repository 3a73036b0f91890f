#pragma once
// The context menu's items as a QMenu: titles, check marks, tooltips, shortcuts, disabled placeholders and
// submenus; choosing an item calls `naVolbu` with it (once, on the main thread). Main thread only.

#include <functional>
#include <memory>
#include <vector>

#include "app/KontextoveMenu.h"

class QMenu;

namespace tyrka {

std::unique_ptr<QMenu> postavMenu(const std::vector<PolozkaMenu>& polozky,
                                  std::function<void(const PolozkaMenu&)> naVolbu);

}  // namespace tyrka
