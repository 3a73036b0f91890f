#include "account/KodEmailu.h"

#include <QChar>
#include <QList>
#include <QString>

namespace tyrka {

std::string cisliceKodu(const std::string& text) {
  QString vystup;
  int pocet = 0;
  for (const char32_t znak : QString::fromStdString(text).toUcs4()) {
    if (pocet == 6) break;
    if (!QChar::isNumber(znak)) continue;
    vystup += QString::fromUcs4(&znak, 1);
    ++pocet;
  }
  return vystup.toStdString();
}

}  // namespace tyrka
