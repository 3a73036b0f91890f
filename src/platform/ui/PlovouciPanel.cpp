#include "platform/ui/PlovouciPanel.h"

#include <QWidget>

namespace tyrka::ui {

void nastavPlovouciPanel(QWidget& widget) {
  widget.setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                        Qt::WindowDoesNotAcceptFocus);
  widget.setAttribute(Qt::WA_ShowWithoutActivating);
}

}  // namespace tyrka::ui
