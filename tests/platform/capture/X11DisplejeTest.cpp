#include "platform/capture/X11Displeje.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <stdexcept>

using tyrka::capture::Obdelnik;
using tyrka::capture::X11Displeje;

TEST(X11Displeje, TheTestScreenIsOneMainDisplayOfFullSize) {
  ASSERT_TRUE(std::getenv("DISPLAY")) << "run under scripts/test-env";
  X11Displeje displeje;
  const auto seznam = displeje.seznam();
  ASSERT_EQ(seznam.size(), 1u);
  const auto& d = seznam[0];
  EXPECT_EQ(d.meze, (Obdelnik{0, 0, 1920, 1080}));
  EXPECT_TRUE(d.hlavni);
  EXPECT_FALSE(d.id.empty());
  EXPECT_FALSE(d.nazev.empty());
  EXPECT_NE(d.cislo, 0u);
  // The same display keeps its id and number from one listing to the next.
  const auto znovu = displeje.seznam();
  ASSERT_EQ(znovu.size(), 1u);
  EXPECT_EQ(znovu[0].id, d.id);
  EXPECT_EQ(znovu[0].cislo, d.cislo);
}

TEST(X11Displeje, AnUnreachableServerIsAnError) {
  EXPECT_THROW(X11Displeje(":987"), std::runtime_error);
}
