#pragma once
// The control strip under every player, 64 pt high on the content surface: the play button (with the cleaning
// badge), the waveform that is also the position bar (click or drag to seek, hover to read a time), the time
// text, the speed menu and, when given an action, the full-window button. It shows and drives one ZvukPrehravac
// and redraws whenever the player announces a change.
//
//   auto* pruh = new OvladaniPrehravace(prehravac, /*celaObrazovka=*/{}, StavCisteni::vycisteno);
//
// Main thread only.

#include <functional>
#include <memory>
#include <optional>

#include <QAbstractButton>
#include <QPointer>
#include <QWidget>

#include "base/StavCisteni.h"
#include "ui-kit/Styl.h"

class QLabel;
class QMenu;

namespace tyrka {

class ZnackaCisteni;
class ZvukPrehravac;

// The waveform of the strip: at most 200 rounded bars in one painting, played ones in the brighter colours, the
// other side of a call dimmer than the user; the pointer shows a line and a time bubble above. The widget is 8 pt
// taller than the 36-pt waveform so the line reaches 4 pt beyond it; the bubble is a small window of its own.
class VlnaPrehravace final : public QWidget {
  Q_OBJECT

 public:
  explicit VlnaPrehravace(std::shared_ptr<ZvukPrehravac> p, Vzhled vzhled, QWidget* rodic = nullptr);
  ~VlnaPrehravace() override;
  void nastavVzhled(Vzhled v);
  // The waveform's own rectangle inside the widget (36 pt high, the widget's width).
  QRectF plocha() const;
  // The pointer's x over the waveform, when it is there.
  std::optional<double> mys() const { return mys_; }
  // The bubble's text and its centre in the waveform's coordinates (nothing while the pointer is away).
  std::optional<std::pair<QString, double>> bublina() const;

 protected:
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void leaveEvent(QEvent* e) override;
  void hideEvent(QHideEvent* e) override;

 private:
  void nastavMys(std::optional<double> x);
  void ukazBublinu();

  std::shared_ptr<ZvukPrehravac> p_;
  Vzhled vzhled_;
  std::optional<double> mys_;
  bool tahne_ = false;
  QWidget* bublina_;
};

class OvladaniPrehravace final : public QWidget {
  Q_OBJECT

 public:
  // `celaObrazovka`: the full-window button's action (empty: no button); `cisteni`: the badge (none: no badge);
  // `rozbaleno`: the strip sits in the full-window video (the button then shrinks it).
  explicit OvladaniPrehravace(std::shared_ptr<ZvukPrehravac> p, std::function<void()> celaObrazovka = {},
                              std::optional<StavCisteni> cisteni = std::nullopt, bool rozbaleno = false,
                              QWidget* rodic = nullptr);
  ~OvladaniPrehravace() override;

  Vzhled vzhled() const { return vzhled_; }
  void nastavVzhled(Vzhled v);
  void nastavCisteni(std::optional<StavCisteni> cisteni);

  const std::shared_ptr<ZvukPrehravac>& prehravac() const { return p_; }
  // The parts, for the tests and pictures.
  QAbstractButton* tlacitko() const { return tlacitko_; }
  VlnaPrehravace* vlna() const { return vlna_; }
  QLabel* textCasu() const { return cas_; }
  QAbstractButton* tlacitkoRychlosti() const { return rychlost_; }
  QMenu* menuRychlosti() const { return menu_; }
  QAbstractButton* tlacitkoCeleObrazovky() const { return cela_; }
  ZnackaCisteni* znacka() const { return znacka_; }

  QSize sizeHint() const override { return {600, 64}; }

 protected:
  void paintEvent(QPaintEvent*) override;
  void resizeEvent(QResizeEvent*) override;

 private:
  void obnov();
  void umistiZnacku();

  std::shared_ptr<ZvukPrehravac> p_;
  Vzhled vzhled_;
  QAbstractButton* tlacitko_;
  VlnaPrehravace* vlna_;
  QLabel* cas_;
  QAbstractButton* rychlost_;
  QMenu* menu_;
  QAbstractButton* cela_ = nullptr;
  ZnackaCisteni* znacka_ = nullptr;
};

}  // namespace tyrka
