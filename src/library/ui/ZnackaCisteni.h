#pragma once
// The small badge on the play button that tells whether the recording plays cleaned or uncleaned sound: a circle
// 18 pt across with a seal (cleaned), a turning indicator (being cleaned) or a waveform (original sound), each
// with its tool tip. Main thread only.

#include <QWidget>

#include "base/StavCisteni.h"
#include "ui-kit/Styl.h"

class QTimer;

namespace tyrka {

class ZnackaCisteni final : public QWidget {
  Q_OBJECT

 public:
  explicit ZnackaCisteni(StavCisteni stav, Vzhled vzhled, QWidget* rodic = nullptr);

  StavCisteni stav() const { return stav_; }
  void nastavStav(StavCisteni stav);
  void nastavVzhled(Vzhled v);
  // The tool tip of a state.
  static QString popis(StavCisteni stav);

  QSize sizeHint() const override { return {18, 18}; }

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  StavCisteni stav_;
  Vzhled vzhled_;
  QTimer* toceni_;
  int krok_ = 0;
};

}  // namespace tyrka
