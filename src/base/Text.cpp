/*
 * Upper-cases only the part before the first grapheme boundary, found in UTF-16, and joins the
 * rest back.
 */
#include "base/Text.h"

#include <QString>
#include <QTextBoundaryFinder>

namespace tyrka {

std::string sVelkymZacatkem(std::string_view text) {
  const QString q = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
  if (q.isEmpty()) return {};
  QTextBoundaryFinder hranice(QTextBoundaryFinder::Grapheme, q);
  qsizetype konec = hranice.toNextBoundary();
  // With no boundary found, the whole text is upper-cased.
  if (konec <= 0) konec = q.size();
  return (q.left(konec).toUpper() + q.mid(konec)).toStdString();
}

}  // namespace tyrka
