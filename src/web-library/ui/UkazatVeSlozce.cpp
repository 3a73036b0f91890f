#include "web-library/ui/UkazatVeSlozce.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDesktopServices>
#include <QStringList>
#include <QUrl>

namespace tyrka {

void ukazVeSlozce(const std::filesystem::path& kde) {
  const QString cesta = QString::fromStdString(kde.string());
  const QUrl slozka = QUrl::fromLocalFile(QString::fromStdString(kde.parent_path().string()));
  QDBusMessage zprava = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.FileManager1"),
                                                       QStringLiteral("/org/freedesktop/FileManager1"),
                                                       QStringLiteral("org.freedesktop.FileManager1"),
                                                       QStringLiteral("ShowItems"));
  zprava << QStringList{QUrl::fromLocalFile(cesta).toString()} << QString();
  QDBusConnection sbernice = QDBusConnection::sessionBus();
  if (!sbernice.isConnected()) {
    QDesktopServices::openUrl(slozka);
    return;
  }
  auto* cekani = new QDBusPendingCallWatcher(sbernice.asyncCall(zprava, 5000));
  QObject::connect(cekani, &QDBusPendingCallWatcher::finished, cekani, [slozka](QDBusPendingCallWatcher* c) {
    if (c->isError()) QDesktopServices::openUrl(slozka);
    c->deleteLater();
  });
}

}  // namespace tyrka
