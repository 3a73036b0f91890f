#pragma once
// A picture of a menu without opening it: the items of a QMenu painted on a dark rounded panel, each with its
// title and, at the right, "›" for a submenu or its shortcut ("Ctrl+Shift+Q": the key names of this
// system; Alt and Meta are not shown). Separators are thin lines. No highlight, check marks or
// icons; disabled items look like enabled ones. Self-tests render it with ulozPohled(). Main thread only.

#include <QString>
#include <QWidget>

#include <vector>

class QMenu;

namespace tyrka::ui {

class MenuNahled final : public QWidget {
  Q_OBJECT

 public:
  struct Polozka {
    bool oddelovac = false;
    QString titulek;
    QString vpravo;  // "›", the shortcut, or empty
  };

  // Takes the menu's items once (later changes of the menu are not seen) and sizes itself: 250 points wide,
  // 10 points plus 22 per item and 11 per separator high.
  explicit MenuNahled(const QMenu& menu, QWidget* rodic = nullptr);

  const std::vector<Polozka>& polozky() const { return polozky_; }

  // The right-hand text of an item with this shortcut and no submenu.
  static QString textZkratky(const QKeySequence& zkratka);

 protected:
  void paintEvent(QPaintEvent* udalost) override;

 private:
  std::vector<Polozka> polozky_;
};

}  // namespace tyrka::ui
