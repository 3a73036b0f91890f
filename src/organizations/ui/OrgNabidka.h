#pragma once
// The organisation picker: a capsule with the current organisation's name and a chevron (OrgKapsle), the
// button made of it that opens and closes the organisation list (OrgPrepinac, in the library's header), and the
// list itself (OrgNabidka: a row per organisation with a check mark at the current one and the user's role;
// choosing a row makes that organisation active). All three draw from the chooser alone and follow its changes.
//
//   auto* nabidka = new OrgNabidka(vyber, rodic);   // the chooser the core owns, e.g. in a wizard page
//   nabidka->nastavVzhled(Vzhled::svetly);
//
// Main thread only.

#include <QAbstractButton>
#include <QPointer>
#include <QWidget>

#include <optional>
#include <string>

#include "ui-kit/Styl.h"

namespace tyrka {

class OrgVyber;
class Vyskakovaci;

// The capsule's look, shared with the move control: a name (13 pt semibold, one line, elided to `maxSirka`) and
// a 9 pt chevron 6 apart, 12 of margin at each side, 28 high, outlined by a 1 pt capsule.
namespace kapsleOrg {
QSize velikost(const QString& nazev, int maxSirka = 260);
void kresli(QPainter& p, const QRect& kde, const QString& nazev, Vzhled v, double pruhlednost = 1.0);
}  // namespace kapsleOrg

// The name the capsule shows: the current organisation's, or "Organizace".
QString nazevKapsle(const OrgVyber& v);

class OrgKapsle final : public QWidget {
  Q_OBJECT

 public:
  explicit OrgKapsle(OrgVyber& v, QWidget* rodic = nullptr);
  QString nazev() const { return nazevKapsle(v_); }
  void nastavVzhled(Vzhled v);
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  OrgVyber& v_;
  Vzhled vzhled_;
};

class OrgNabidka final : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kSirka = 270;
  static constexpr int kRadek = 32;

  explicit OrgNabidka(OrgVyber& v, QWidget* rodic = nullptr);
  void nastavVzhled(Vzhled v);
  // The row of an organisation (widget coordinates); the id of the hovered row.
  QRect radek(int i) const;
  const std::optional<std::string>& nad() const { return nad_; }
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent*) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void leaveEvent(QEvent*) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void showEvent(QShowEvent*) override;

 private:
  int radekNa(QPoint bod) const;

  OrgVyber& v_;
  Vzhled vzhled_;
  std::optional<std::string> nad_;
};

// The capsule as a button (tooltip "Organizace") that toggles the chooser's open list; while the list is open and
// the user has at least two organisations, it lies over the window below the button. The button itself is hidden
// while the user has fewer than two organisations (inside a parent; a window of its own is never shown by it).
class OrgPrepinac final : public QAbstractButton {
  Q_OBJECT

 public:
  explicit OrgPrepinac(OrgVyber& v, QWidget* rodic = nullptr);
  ~OrgPrepinac() override;
  void nastavVzhled(Vzhled v);
  QSize sizeHint() const override;
  // The list while it is shown, else nullptr.
  OrgNabidka* nabidka() const;

 protected:
  void paintEvent(QPaintEvent*) override;
  void showEvent(QShowEvent*) override;

 private:
  void poZmene();

  OrgVyber& v_;
  Vzhled vzhled_;
  QPointer<Vyskakovaci> ramecek_;
  OrgNabidka* nabidka_ = nullptr;
};

}  // namespace tyrka
