// The pipe between the mixing thread and the one that weights or encodes: every block in order, at most the
// pipe's depth on the way, and a failure on either side stops the other and is the one reported.

#include "cleaning/Soubezne.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "cleaning/Chyba.h"

namespace tyrka::CisteniZvuku {
namespace {

TEST(DvemaVlakny, KazdyBlokVPoradiANejvysHloubkaNaCeste) {
  for (std::size_t hloubka : {0u, 1u, 3u}) {
    for (int pocet : {0, 1, 50}) {
      std::vector<int> prijate;
      std::atomic<int> zpracovano{0};
      int nejviceNaCeste = 0;
      bool jineVlakno = false;
      const auto volajici = std::this_thread::get_id();
      dvemaVlakny<int>(
          hloubka,
          [&](auto& posli) {
            for (int i = 0; i < pocet; ++i) {
              posli(int{i});
              nejviceNaCeste = std::max(nejviceNaCeste, i + 1 - zpracovano.load());
            }
          },
          [&](int& b) {
            jineVlakno = std::this_thread::get_id() != volajici;
            prijate.push_back(b);
            ++zpracovano;
          });
      ASSERT_EQ(prijate.size(), static_cast<std::size_t>(pocet)) << hloubka;
      for (int i = 0; i < pocet; ++i) EXPECT_EQ(prijate[static_cast<std::size_t>(i)], i);
      // Blocks waiting in the pipe plus the one being used.
      EXPECT_LE(nejviceNaCeste, static_cast<int>(hloubka) + 1) << hloubka;
      if (pocet > 0) {
        EXPECT_EQ(jineVlakno, hloubka > 0) << hloubka;
      }
    }
  }
}

// A maker that would never stop on its own ends when the user fails; a user that would wait for ever ends when
// the maker fails or is interrupted. The failure reported is the side's that failed.
TEST(DvemaVlakny, SelhaniJedneStranyZastaviObe) {
  enum class Kdo { vyroba, spotreba, preruseni };
  struct Pripad {
    Kdo kdo;
    int naBloku;
  };
  for (std::size_t hloubka : {0u, 1u, 4u}) {
    for (const Pripad p : {Pripad{Kdo::vyroba, 0}, Pripad{Kdo::vyroba, 7}, Pripad{Kdo::spotreba, 0},
                           Pripad{Kdo::spotreba, 7}, Pripad{Kdo::preruseni, 3}}) {
      std::atomic<int> odeslano{0}, prijato{0};
      const auto pokus = [&] {
        dvemaVlakny<int>(
            hloubka,
            [&](auto& posli) {
              for (int i = 0;; ++i) {
                if (p.kdo == Kdo::vyroba && i == p.naBloku) throw std::runtime_error("výroba");
                if (p.kdo == Kdo::preruseni && i == p.naBloku) throw Preruseno();
                posli(int{i});
                ++odeslano;
              }
            },
            [&](int& b) {
              if (p.kdo == Kdo::spotreba && b == p.naBloku) throw std::runtime_error("spotřeba");
              ++prijato;
            });
      };
      const std::string popis = std::to_string(hloubka) + "/" + std::to_string(p.naBloku);
      if (p.kdo == Kdo::preruseni) {
        EXPECT_THROW(pokus(), Preruseno) << popis;
      } else {
        try {
          pokus();
          ADD_FAILURE() << popis;
        } catch (const std::runtime_error& e) {
          EXPECT_STREQ(e.what(), p.kdo == Kdo::vyroba ? "výroba" : "spotřeba") << popis;
        }
      }
      if (p.kdo == Kdo::spotreba) {
        EXPECT_EQ(prijato.load(), p.naBloku) << popis;
        // The block that failed, those waiting behind it, and the one the maker was handing over.
        EXPECT_LE(odeslano.load(), p.naBloku + static_cast<int>(hloubka) + 1) << popis;
      } else {
        EXPECT_EQ(odeslano.load(), p.naBloku) << popis;
        EXPECT_LE(prijato.load(), p.naBloku) << popis;
      }
    }
  }
}

TEST(ProKazdouStopu, VsechnyBeziAHlasiChybuPrvniStopy) {
  std::vector<int> hotovo(3, 0);
  proKazdouStopu(3, [&](std::size_t i) { hotovo[i] = static_cast<int>(i) + 1; });
  EXPECT_EQ(hotovo, (std::vector<int>{1, 2, 3}));
  try {
    proKazdouStopu(3, [&](std::size_t i) {
      if (i > 0) throw std::runtime_error("stopa " + std::to_string(i));
    });
    FAIL();
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "stopa 1");
  }
}

}  // namespace
}  // namespace tyrka::CisteniZvuku
