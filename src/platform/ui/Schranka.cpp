/*
 * Hands a text or one file to Qt's clipboard, doing nothing when Qt gives no clipboard object.
 */
#include "platform/ui/Schranka.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QUrl>

namespace tyrka::ui {

void textDoSchranky(const std::string& text) {
  if (auto* schranka = QGuiApplication::clipboard()) schranka->setText(QString::fromStdString(text));
}

std::unique_ptr<QMimeData> dataSouboru(const std::filesystem::path& soubor) {
  auto data = std::make_unique<QMimeData>();
  const QUrl url = QUrl::fromLocalFile(QString::fromStdString(soubor.string()));
  data->setUrls({url});
  data->setData(QStringLiteral("x-special/gnome-copied-files"), "copy\n" + url.toEncoded());
  return data;
}

void souborDoSchranky(const std::filesystem::path& soubor) {
  // The clipboard takes ownership of the data, hence release().
  if (auto* schranka = QGuiApplication::clipboard()) schranka->setMimeData(dataSouboru(soubor).release());
}

}  // namespace tyrka::ui
