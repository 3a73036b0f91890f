#pragma once
// Follows the desktop's light or dark appearance while the program runs. Qt tells the application when the
// desktop's theme or the application palette changes (ThemeChange, ApplicationPaletteChange); the appearance is
// then read again, and when it differs from the last one `zmenen` is emitted once with the new one (the many
// notices of one change are taken together). Main thread only.
//
//   SledovaniVzhledu vzhled;
//   connect(&vzhled, &SledovaniVzhledu::zmenen, okno, [&](Vzhled v) { okno.nastavVzhled(v); });

#include <QObject>
#include <QTimer>

#include <functional>

#include "ui-kit/Styl.h"

namespace tyrka {

class SledovaniVzhledu final : public QObject {
  Q_OBJECT

 public:
  // `zjisti` reads the appearance now; default: the desktop's (vzhledPlochy).
  explicit SledovaniVzhledu(std::function<Vzhled()> zjisti = {}, QObject* rodic = nullptr);
  ~SledovaniVzhledu() override;

  Vzhled vzhled() const { return vzhled_; }

 signals:
  void zmenen(Vzhled v);

 protected:
  bool eventFilter(QObject* objekt, QEvent* udalost) override;

 private:
  void over();

  std::function<Vzhled()> zjisti_;
  Vzhled vzhled_;
  QTimer overit_;
};

}  // namespace tyrka
