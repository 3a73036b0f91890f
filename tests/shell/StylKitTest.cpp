// The style kit's widgets: colours per appearance, the icon button's size, the selector and the switch.
// (The Qt application comes from ListaX11Test.cpp in the same binary.)
#include "ui-kit/BarvyListy.h"
#include "ui-kit/StylKit.h"
#include "support/QtAplikaceTestu.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QMouseEvent>

namespace {

using namespace tyrka;

// Paints the widget into an image without showing it and returns the colour at the given point,
// which need not be the centre. The widget must have its size first, as the image takes it over.
// The fill is needed because a new QImage holds uninitialised pixels.
QColor stred(QWidget& w, QPoint bod) {
  QImage obraz(w.size(), QImage::Format_ARGB32);
  obraz.fill(Qt::transparent);
  w.render(&obraz);
  return obraz.pixelColor(bod);
}

TEST(StylKit, BarvaPodleVzhleduPresne) {
  // The dark colour comes first, the light one second.
  const DvojiBarva b = Styl::ns(0x3A3A3A, 0xD6D6D6);
  EXPECT_EQ(barvy::barva(b, Vzhled::tmavy), QColor(0x3A, 0x3A, 0x3A));
  EXPECT_EQ(barvy::barva(b, Vzhled::svetly), QColor(0xD6, 0xD6, 0xD6));
  EXPECT_EQ(barvy::barva(Styl::hlavniText, Vzhled::svetly), QColor(Qt::white));
}

TEST(StylKit, TlacitkoIkonaJeCtverec32AZmenaVzhleduPrekresli) {
  TlacitkoStyl t(QStringLiteral("Velmi dlouhý popisek tlačítka"));
  t.ikona = true;
  // The icon form ignores the long label; without it the height stays 32 and the width follows the
  // text.
  EXPECT_EQ(t.sizeHint(), QSize(32, 32));
  t.ikona = false;
  EXPECT_EQ(t.sizeHint().height(), 32);
  EXPECT_GT(t.sizeHint().width(), 100);
  t.resize(t.sizeHint());
  t.nastavVzhled(Vzhled::tmavy);
  // Halfway down the 32-point height and close to the left edge, to hit the background and not the
  // label.
  EXPECT_EQ(stred(t, QPoint(5, 16)), QColor(0x22, 0x22, 0x22));
  t.nastavVzhled(Vzhled::svetly);  // the same widget, redrawn in the other appearance
  EXPECT_EQ(stred(t, QPoint(5, 16)), QColor(0xE8, 0xE8, 0xE8));
  // A plain field is enough here, because each stred() call paints the widget afresh.
  t.hlavni = true;
  EXPECT_EQ(stred(t, QPoint(5, 16)), QColor(0x11, 0x11, 0x11));
}

TEST(StylKit, KapsleMimoRozsahBezVyberuKlikVybere) {
  Kapsle k({QStringLiteral("Schůzky"), QStringLiteral("Videa"), QStringLiteral("Vše")});
  k.nastavVzhled(Vzhled::tmavy);
  k.resize(k.sizeHint());
  EXPECT_EQ(k.height(), 26);
  int zmen = 0;
  QObject::connect(&k, &Kapsle::vyberZmenen, [&](int) { ++zmen; });
  // Index 7 is beyond the three segments: none may look selected, yet the call counts as a change.
  k.nastavVyber(7);
  for (int i = 0; i < 3; ++i) EXPECT_NE(stred(k, k.segment(i).topLeft() + QPoint(4, 13)), QColor(0xED, 0xED, 0xED));
  const QPoint bod = k.segment(1).center();
  // The release alone selects; no press is sent before it.
  QMouseEvent stisk(QEvent::MouseButtonRelease, bod, k.mapToGlobal(bod), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(&k, &stisk);
  EXPECT_EQ(k.vyber(), 1);
  // One notice from the call with 7 and one from the click.
  EXPECT_EQ(zmen, 2);
  EXPECT_EQ(stred(k, k.segment(1).topLeft() + QPoint(6, 13)), QColor(0xED, 0xED, 0xED));
}

TEST(StylKit, PrepinacPosuneKnofikNaKonecAOznamiZapnuto) {
  Prepinac p;
  p.nastavVzhled(Vzhled::svetly);
  EXPECT_EQ(p.size(), QSize(38, 22));
  EXPECT_DOUBLE_EQ(p.knofik().left(), 3);
  EXPECT_EQ(p.accessibleDescription(), QStringLiteral("vypnuto"));
  p.click();
  EXPECT_TRUE(p.isChecked());
  EXPECT_EQ(p.accessibleDescription(), QStringLiteral("zapnuto"));
  // The description changes at once but the knob slides, so events are processed until it rests 3
  // from the right edge, at 35. Sampling earlier could hit the knob, which starts at 3, instead of
  // the track.
  ASSERT_TRUE(test::zpracujDokud([&] { return p.knofik().right() == 38 - 3; }));
  EXPECT_EQ(stred(p, QPoint(6, 11)), QColor(0x11, 0x11, 0x11));  // filled with the primary colour
}

}  // namespace
