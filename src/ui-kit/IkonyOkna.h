#pragma once
// The main window's and the library's symbols, drawn with QPainter like the bar's (Ikony.h, which draws these
// too): "video.fill", "gearshape", "lock.fill", "pencil", "trash", "link", "safari", "square.and.arrow.up",
// "doc.on.doc", "exclamationmark.triangle", "icloud", "chevron.left", "chevron.down", "person.badge.plus",
// "person.2.fill", "checkmark.square.fill", "square". Main thread only.

#include <QColor>
#include <QRectF>
#include <QString>

class QPainter;

namespace tyrka {


bool znamySymbolOkna(const QString& nazev);

// Draws the symbol centred in `kam` at `s` points; `t` is the stroke width of the weight.
void kresliSymbolOkna(QPainter& p, const QString& nazev, const QRectF& kam, double s, double t, const QColor& barva);

}  // namespace tyrka
