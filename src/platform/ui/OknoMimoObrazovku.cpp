#include "platform/ui/OknoMimoObrazovku.h"

namespace tyrka::ui {

OknoMimoObrazovku::OknoMimoObrazovku(const QRect& obdelnik) {
  // Never mapped: no window manager or screen can constrain it, and showing it only runs Qt's own bookkeeping.
  setAttribute(Qt::WA_DontShowOnScreen);
  setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
  setGeometry(obdelnik);
}

}  // namespace tyrka::ui
