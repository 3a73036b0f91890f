#include "speech/ui/VkladaniTextu.h"

#include "platform/input/FokusAtspi.h"
#include "platform/input/SyntetickeKlavesy.h"
#include "platform/sys/Log.h"

#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QTimer>
#include <QWidget>

#include <chrono>
#include <optional>

namespace tyrka {

void doSchranky(const std::string& text) {
  QClipboard* schranka = QGuiApplication::clipboard();
  schranka->clear();
  schranka->setText(QString::fromStdString(text));
}

void vlozText(const std::string& text, bool nechatVeSchrance) {
  QClipboard* schranka = QGuiApplication::clipboard();
  std::optional<QString> predchozi;
  if (!nechatVeSchrance) {
    const QMimeData* data = schranka->mimeData();
    if (data && data->hasText()) predchozi = data->text();
  }
  doSchranky(text);
  if (!input::posliVlozeni()) zapisDoLogu("diktování: klávesu Ctrl+V nejde poslat, text zůstává ve schránce");
  if (!predchozi) return;
  QTimer::singleShot(std::chrono::milliseconds(kObnoveniSchranky_ms), qApp, [puvodni = *predchozi] {
    QClipboard* s = QGuiApplication::clipboard();
    s->clear();
    s->setText(puvodni);
  });
}

bool jeKamPsat() {
  // Our own window answers through the toolkit: the accessibility service would ask this very thread.
  if (QWidget* fokus = QApplication::focusWidget(); fokus && fokus->isActiveWindow()) {
    return fokus->testAttribute(Qt::WA_InputMethodEnabled) && fokus->inputMethodQuery(Qt::ImEnabled).toBool();
  }
  if (QApplication::activeWindow()) return false;
  return input::fokusAtspi() == input::FokusTextu::zapisovatelny;
}

}  // namespace tyrka
