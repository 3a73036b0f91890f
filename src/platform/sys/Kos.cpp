#include "platform/sys/Kos.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>

#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QString>

#include "platform/sys/AtomickyZapis.h"

namespace tyrka::sys {

namespace fs = std::filesystem;

fs::path doKose(const fs::path& cesta) {
  struct stat st {};
  if (::lstat(cesta.c_str(), &st) != 0)
    throw std::runtime_error("Koš: " + cesta.string() + " nejde přesunout: " + std::strerror(errno));
  // Qt does not create a missing data folder: it then moves the item into "files" below the process's current
  // folder and reports success. The folder is made first (0700, as XDG base directories are kept).
  const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
  if (data.isEmpty() || !QFileInfo(data).isAbsolute())
    throw std::runtime_error("Koš: " + cesta.string() + " nejde přesunout: složka dat uživatele není známa");
  try {
    vytvorSlozky(fs::path(data.toStdString()), true);
  } catch (const std::exception& e) {
    throw std::runtime_error("Koš: " + cesta.string() + " nejde přesunout: " + e.what());
  }
  QFile polozka(QString::fromStdString(cesta.string()));
  if (!polozka.moveToTrash())
    throw std::runtime_error("Koš: " + cesta.string() + " nejde přesunout: " + polozka.errorString().toStdString());
  const fs::path kam = polozka.fileName().toStdString();
  if (!kam.is_absolute())
    throw std::runtime_error("Koš: " + cesta.string() + " se přesunul mimo koš: " + kam.string());
  return kam;
}

}  // namespace tyrka::sys
