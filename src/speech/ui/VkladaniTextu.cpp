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

bool vlozText(const std::string& text, bool nechatVeSchrance, const std::function<bool()>& posli) {
  QClipboard* schranka = QGuiApplication::clipboard();
  std::optional<QString> predchozi;
  if (!nechatVeSchrance) {
    const QMimeData* data = schranka->mimeData();
    if (data && data->hasText()) predchozi = data->text();
  }
  doSchranky(text);
  if (!(posli ? posli() : input::posliVlozeni())) {
    // Nothing was pasted: the clipboard is where the text is, so the old content does not come back over it.
    zapisDoLogu("diktování: klávesu Ctrl+V nejde poslat, text zůstává ve schránce");
    return false;
  }
  if (!predchozi) return true;
  QTimer::singleShot(std::chrono::milliseconds(kObnoveniSchranky_ms), qApp, [puvodni = *predchozi] {
    QClipboard* s = QGuiApplication::clipboard();
    s->clear();
    s->setText(puvodni);
  });
  return true;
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
