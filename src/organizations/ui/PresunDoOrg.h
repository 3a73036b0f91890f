#pragma once
// Moving a recording to another of the user's organisations: a capsule naming the organisation the recording
// sits in, whose menu lists every organisation (a check mark at the current one), or the same items under
// "Přesunout do organizace" in a list row's context menu. Shown only while the user has two organisations or
// more and the service lists the recording among the user's own (the first of its keys found wins). Choosing
// an item, the current one too, asks the chooser to move it; `hotovo` gets nothing or the error text after each
// attempt. The default `hotovo` shows "Nepřesunuto" with the text (vychoziHotovo). Main thread only.

#include <QAbstractButton>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "ui-kit/Styl.h"

class QMenu;

namespace tyrka {

class OrgVyber;

class PresunDoOrg final : public QAbstractButton {
  Q_OBJECT

 public:
  using Hotovo = std::function<void(const std::optional<std::string>& chyba)>;
  // How a failed move is shown: `text` is the error, `rodic` the control (or nothing once it is gone).
  using Upozorneni = std::function<void(QWidget* rodic, const QString& text)>;

  PresunDoOrg(OrgVyber& v, std::vector<std::string> klice, Hotovo hotovo = {}, QWidget* rodic = nullptr);
  void nastavVzhled(Vzhled v);
  // The capsule's text: the current organisation's name, or "Organizace" when it is not among the user's.
  QString nazev() const;
  QSize sizeHint() const override;

  // The menu entry form: adds "Přesunout do organizace" with the items to `menu`, when the control would show.
  static void pridejDoMenu(QMenu& menu, OrgVyber& v, const std::vector<std::string>& klice, Hotovo hotovo = {});
  // The default handler: a failure goes to `upozorneni`, without one to the "Nepřesunuto" message box.
  static Hotovo vychoziHotovo(QWidget* rodic, Upozorneni upozorneni = {});

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  void obnov();

  OrgVyber& v_;
  std::vector<std::string> klice_;
  Hotovo hotovo_;
  Vzhled vzhled_;
};

}  // namespace tyrka
