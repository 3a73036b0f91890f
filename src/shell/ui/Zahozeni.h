#pragma once
// The message panel beside the bar: a text and up to two buttons, shared by the stop countdown, the discard
// offer, the recorder's notices, the share-link messages, the health warnings and the update answer; a newer
// message replaces an older one. Main thread only.

#include "shell/ui/PanelBokem.h"

#include <functional>
#include <optional>

class QLabel;
class QPushButton;

namespace tyrka {

class Zahozeni final : public PanelBokem {
  Q_OBJECT

 public:
  Zahozeni();

  std::function<void()> ponechat;  // the first button ("Ponechat" unless the caller names it otherwise)
  std::function<void()> druha;     // the second button

  // Lays the panel out by the side-panel rule (18 + text + [12 + button] + [8 + button] + 14 wide, 44 high) beside
  // the bar's frame `lista` (global Qt coordinates) and shows it. A button without a title is hidden.
  void ukaz(const QString& text, const std::optional<QString>& tl, const std::optional<QString>& tl2,
            const QRect& lista, Hrana hrana);

  QLabel& text() { return *text_; }
  QPushButton& tl() { return *tl_; }
  QPushButton& tl2() { return *tl2_; }

 private:
  QLabel* text_;
  QPushButton* tl_;
  QPushButton* tl2_;
};

// The offer to record a meeting that has just started: "Začala schůzka. Nahrát?" with "Nahrát" and "✕".
class Nabidka final : public PanelBokem {
  Q_OBJECT

 public:
  Nabidka();

  std::function<void()> nahrat;
  std::function<void()> zavrit;

  // Lays the offer out and shows it beside the bar's frame `u` (global Qt coordinates).
  void ukaz(const QRect& u, Hrana hrana);

  QPushButton& tlNahrat() { return *tlNahrat_; }
  QPushButton& tlZavrit() { return *tlZavrit_; }

 private:
  QLabel* text_;
  QPushButton* tlNahrat_;
  QPushButton* tlZavrit_;
};

}  // namespace tyrka
