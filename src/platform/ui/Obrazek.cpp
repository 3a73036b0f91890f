/*
 * Renders widgets into images and encodes them as PNG in memory before any file is touched, so a
 * failed encoding leaves an existing file as it was. ulozObrazek() draws at scale 1, throws on
 * failure and writes through zapisAtomicky(). ulozPohled() draws through vykresliPohled() at a
 * chosen scale, reports failure as false and writes straight into the target.
 */
#include "platform/ui/Obrazek.h"

#include "platform/sys/AtomickyZapis.h"

#include <QBuffer>
#include <QByteArray>
#include <QFile>
#include <QImage>
#include <QWidget>

#include <stdexcept>
#include <string_view>

namespace tyrka::ui {

void ulozObrazek(QWidget& widget, const std::filesystem::path& cesta) {
  const QSize velikost = widget.size();
  if (velikost.isEmpty())
    throw std::runtime_error("uložení obrázku \"" + cesta.string() + "\": widget nemá žádnou velikost");
  QImage obraz(velikost, QImage::Format_ARGB32_Premultiplied);
  obraz.setDevicePixelRatio(1.0);
  // A new QImage holds undefined pixels; where the widget paints nothing, the picture stays
  // transparent.
  obraz.fill(Qt::transparent);
  widget.render(&obraz);

  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  if (!obraz.save(&buffer, "PNG"))
    throw std::runtime_error("uložení obrázku \"" + cesta.string() + "\": kódování PNG selhalo");
  sys::zapisAtomicky(cesta, std::string_view(png.constData(), static_cast<std::size_t>(png.size())));
}

QImage vykresliPohled(QWidget& pohled, double meritko) {
  // Whole points, truncated, then scaled: a widget of 100.6 × 50.4 points gives 200 × 100 pixels at scale 2.
  const int sirka = static_cast<int>(static_cast<double>(pohled.width()) * meritko);
  const int vyska = static_cast<int>(static_cast<double>(pohled.height()) * meritko);
  if (sirka <= 0 || vyska <= 0 || !(meritko > 0)) return {};
  QImage obraz(sirka, vyska, QImage::Format_ARGB32_Premultiplied);
  if (obraz.isNull()) return {};
  // Makes the painter work in points: 100 points fill 200 pixels at scale 2. Without it the widget
  // would cover just the top left quarter.
  obraz.setDevicePixelRatio(meritko);
  obraz.fill(Qt::transparent);
  pohled.render(&obraz);
  return obraz;
}

bool ulozPohled(QWidget& pohled, const std::filesystem::path& cesta, double meritko) {
  const QImage obraz = vykresliPohled(pohled, meritko);
  if (obraz.isNull()) return false;
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  if (!obraz.save(&buffer, "PNG") || png.isEmpty()) return false;
  QFile soubor(QString::fromStdString(cesta.string()));
  // Truncation ends the old content here, so a failure from now on cannot bring it back.
  if (!soubor.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
  const bool zapsano = soubor.write(png) == png.size();
  soubor.close();
  // A short write would leave a broken PNG, so the file is removed.
  if (!zapsano) soubor.remove();
  return zapsano;
}

}  // namespace tyrka::ui
