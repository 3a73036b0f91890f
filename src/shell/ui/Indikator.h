#pragma once
// The bar's level indicator: paints what its model says and runs the model's timer. In the black-and-white
// look a tick redraws only when the smoothing step changed a value, so a silent bar costs no drawing.
// Main thread only.

#include "shell/ModelIndikatoru.h"

#include <QTimer>
#include <QWidget>

namespace tyrka {

class Indikator final : public QWidget {
  Q_OBJECT

 public:
  explicit Indikator(QWidget* rodic = nullptr);  // 24 × 30 until laid out

  // Flags, level sources and the smoothed wave. After changing flags, call update().
  ModelIndikatoru& model() { return model_; }
  const ModelIndikatoru& model() const { return model_; }

  // Switches the look; a change stops the timer (its kind belongs to the old look) and clears the wave.
  void nastavCernobilou(bool cernobila);

  // (Re)starts the redraw timer for the current look; zastav() stops it.
  void spust();
  void zastav();
  bool bezi() const { return casovac_.isActive(); }

  // One tick of the timer (tests call it directly instead of waiting).
  void tik();

 protected:
  void paintEvent(QPaintEvent* udalost) override;

 private:
  ModelIndikatoru model_;
  QTimer casovac_;
};

}  // namespace tyrka
