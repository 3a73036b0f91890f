#pragma once
// The small pieces every card of the settings is built from: a row (title, flexible space, control; at least
// 42 pt), a divider, a text in a colour of Styl, and the plain text button. Main thread only.

#include <QLabel>
#include <QPushButton>
#include <QWidget>

#include <string>

#include "ui-kit/Styl.h"

namespace tyrka::nastaveni {

QString q(const std::string& t);
QColor barva(const DvojiBarva& b, Vzhled v);
QFont pismo(double pt, QFont::Weight vaha = QFont::Normal);
// A label in a colour of Styl at a size.
QLabel* text(const QString& obsah, double pt, const DvojiBarva& b, Vzhled v, QFont::Weight vaha = QFont::Normal);
// A row: the title at the leading edge, the control (taken over, may be nullptr) at the trailing one.
QWidget* radek(QWidget* titulek, QWidget* ovladac, int vyska = 42);
QWidget* radek(const QString& titulek, QWidget* ovladac, Vzhled v, int vyska = 42);
// A 1 pt line across the card.
QWidget* cara(Vzhled v);
// A button without frame or fill: its text at 12 pt in the secondary colour.
QPushButton* textoveTlacitko(const QString& popis, Vzhled v);

}  // namespace tyrka::nastaveni
