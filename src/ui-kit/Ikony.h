#pragma once
// The program's symbols, drawn with QPainter: "mic.fill", "record.circle", "rectangle.dashed.badge.record",
// "checkmark", "xmark", "pause.fill", "stop.fill", "play.fill", "arrow.right", "checkmark.seal.fill", "waveform",
// "arrow.up.left.and.arrow.down.right", "arrow.down.right.and.arrow.up.left". A symbol is drawn at a point size
// (its nominal height) and a weight in one colour, centred in a rectangle. A name not in this list draws nothing.

#include <QColor>
#include <QRectF>
#include <QString>

class QPainter;

namespace tyrka {

enum class VahaSymbolu { stredni, polotucna, tucna };

// Whether the name is one of the symbols above.
bool znamySymbol(const QString& nazev);

// Draws the symbol centred in `kam`. Main thread only (uses the painter).
void kresliSymbol(QPainter& p, const QString& nazev, const QRectF& kam, double velikost_pt, VahaSymbolu vaha,
                  const QColor& barva);

}  // namespace tyrka
