// "--test-panel-vlna" with speech: the indicator follows the loudness and every dot is still in the pauses.
#include "ProgramPanelu.h"
#include "support/DocasnyDomov.h"
#include "support/MediaFixtury.h"

#include <gtest/gtest.h>

namespace {

TEST(PanelRec, VlnaSeRecaSledujeHlasitostAMlciVMezerach) {
  tyrka::test::DocasnyDomov domov;
  const auto rec = tyrka::test::udelejRec(domov.cesta(), "rec.wav",
                                          {.text = "Dobrý den. Tohle je zkouška. Teď mluvím a pak budu mlčet."});
  const auto v = tyrka::test::spustBezDispleje({"--test-panel-vlna", rec.string()});
  EXPECT_EQ(v.kod, 0) << v.vystup << v.chyby;
  const auto r = tyrka::test::radkyTextu(v.vystup);
  ASSERT_EQ(r.size(), 11u) << v.vystup;
  EXPECT_EQ(r[9].rfind("OK    řeč rec.wav: ", 0), 0u) << r[9];
  EXPECT_NE(r[9].find("všechny tečky: ano"), std::string::npos) << r[9];
  EXPECT_EQ(r[10], "VÝSLEDEK: OK");
}

}  // namespace
