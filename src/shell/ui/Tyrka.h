#pragma once
// The bar view: the content of the bar's panel, drawn by hand (a small pill when collapsed, a rounded bar
// when expanded, black-and-white while a recording is shown). It moves its window when dragged by itself or by
// any of its buttons; a right click opens the context menu. Main thread only.

#include <QPainterPath>
#include <QWidget>

#include <functional>
#include <memory>

#include "shell/GeometrieListy.h"

class QMenu;

namespace tyrka {

class Tyrka final : public QWidget {
  Q_OBJECT

 public:
  explicit Tyrka(QWidget* rodic = nullptr);  // 56 × 160 until laid out

  // Builds a fresh context menu on each right click; nothing happens without it.
  std::function<std::unique_ptr<QMenu>()> menuProvider;
  // Called with true/false when the pointer enters/leaves the view.
  std::function<void(bool)> najeti;
  // Called when a drag ends (the bar then snaps to its edge).
  std::function<void()> konecTazeni;

  bool sbalena() const { return sbalena_; }
  bool nahrava() const { return nahrava_; }
  bool vodorovne() const { return vodorovne_; }
  bool cernobila() const { return cernobila_; }
  bool zive() const { return zive_; }
  bool tahne() const { return tazeni_.tahne(); }
  void nastavSbalenou(bool v);
  void nastavNahrava(bool v);
  void nastavVodorovne(bool v);
  void nastavCernobilou(bool v);
  // Live transcript delivery: only the tooltip changes.
  void nastavZive(bool v);
  // Drawn opaque (for a screen without a compositing manager): the translucent colours as they look over black,
  // every pixel of obrys() covered.
  bool nepruhledna() const { return nepruhledna_; }
  void nastavNepruhlednou(bool v);
  // The outline of what the view draws now (its own coordinates): the pill, or the rounded bar.
  QPainterPath obrys() const;

  // The press, drag and release of the bar, also forwarded by its buttons. Global Qt coordinates.
  void stiskMysi(QPointF globalne);
  void tahMysi(QPointF globalne);
  void uvolneniMysi();

 protected:
  void paintEvent(QPaintEvent* udalost) override;
  void enterEvent(QEnterEvent* udalost) override;
  void leaveEvent(QEvent* udalost) override;
  void mousePressEvent(QMouseEvent* udalost) override;
  void mouseMoveEvent(QMouseEvent* udalost) override;
  void mouseReleaseEvent(QMouseEvent* udalost) override;

 private:
  bool sbalena_ = false;
  bool nahrava_ = false;
  bool vodorovne_ = false;
  bool cernobila_ = false;
  bool zive_ = false;
  bool nepruhledna_ = false;
  TazeniListy tazeni_;
};

}  // namespace tyrka
