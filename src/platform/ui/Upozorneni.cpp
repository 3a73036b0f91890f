#include "platform/ui/Upozorneni.h"

#include <QMessageBox>

namespace tyrka::ui {

QMessageBox* ukazUpozorneni(const QString& zprava, const QString& informace) {
  auto* okno = new QMessageBox(QMessageBox::Warning, QStringLiteral("Uxo Týrka"), zprava, QMessageBox::Ok);
  okno->setInformativeText(informace);
  okno->setAttribute(Qt::WA_DeleteOnClose);
  // Modeless: a modal box would hold every other window of the program, the bar's stop button included.
  okno->setWindowModality(Qt::NonModal);
  okno->setWindowFlag(Qt::WindowStaysOnTopHint);
  okno->show();
  okno->raise();
  okno->activateWindow();
  return okno;
}

}  // namespace tyrka::ui
