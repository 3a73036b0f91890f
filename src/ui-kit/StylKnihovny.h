#pragma once
// The library's own colours beside the style kit's (dark value first, light second), the one conversion to a Qt
// colour and the system font at a size in points (one point one logical pixel) its widgets use.

#include <QColor>
#include <QFont>
#include <QGuiApplication>
#include <QString>

#include "ui-kit/Styl.h"

namespace tyrka::stylKnihovny {

// The background of selected text in the transcript and the summary cards.
inline constexpr DvojiBarva vyberTextu = Styl::ns(0x3A3A3A, 0xD6D6D6);

// The waveform's bars: played or not yet, the user (or no speaker) or the other side of a call.
inline constexpr DvojiBarva prehranoJa = Styl::ns(0xEDEDED, 0x111111);
inline constexpr DvojiBarva prehranoDruhy = Styl::ns(0xA8A8A8, 0x6B6B6B);
inline constexpr DvojiBarva zbyvaJa = Styl::ns(0x3A3A3A, 0xC4C4C4);
inline constexpr DvojiBarva zbyvaDruhy = Styl::ns(0x2A2A2A, 0xD8D8D8);

inline QColor barva(DvojiBarva b, Vzhled v) { return QColor::fromRgb(b.pro(v)); }

inline QFont pismo(int velikost_pt, QFont::Weight vaha = QFont::Normal) {
  QFont f = QGuiApplication::font();
  f.setPixelSize(velikost_pt);
  f.setWeight(vaha);
  return f;
}

// A thin vertical scroll bar in the library's colours (the platform's own stays light in the dark appearance),
// as a style sheet for the scroll bar itself.
inline QString posuvnik(Vzhled v) {
  return QStringLiteral(
             "QScrollBar:vertical { background: transparent; width: 10px; margin: 2px 0; }"
             "QScrollBar::handle:vertical { background: %1; border-radius: 3px; min-height: 28px; margin: 0 2px; }"
             "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }"
             "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: none; }")
      .arg(barva(Styl::okrajKarty, v).name());
}

}  // namespace tyrka::stylKnihovny
