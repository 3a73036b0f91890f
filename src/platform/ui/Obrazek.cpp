#include "platform/ui/Obrazek.h"

#include "platform/sys/AtomickyZapis.h"

#include <QBuffer>
#include <QByteArray>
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
  obraz.fill(Qt::transparent);
  widget.render(&obraz);

  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  if (!obraz.save(&buffer, "PNG"))
    throw std::runtime_error("uložení obrázku \"" + cesta.string() + "\": kódování PNG selhalo");
  sys::zapisAtomicky(cesta, std::string_view(png.constData(), static_cast<std::size_t>(png.size())));
}

}  // namespace tyrka::ui
