#include "account/AdresyUctu.h"

#if !defined(TYRKA_PREDPONA_TOKENU) || !defined(TYRKA_ADRESA_SOUKROMI) || !defined(TYRKA_ADRESA_KONEKTORU) || \
    !defined(TYRKA_STRANKA_KONEKTORU)
#error "the account's addresses must be defined by the build"
#endif

namespace tyrka::AdresyUctu {

std::string_view predponaTokenu() { return TYRKA_PREDPONA_TOKENU; }
std::string_view adresaSoukromi() { return TYRKA_ADRESA_SOUKROMI; }
std::string_view adresaKonektoru() { return TYRKA_ADRESA_KONEKTORU; }
std::string_view strankaKonektoru() { return TYRKA_STRANKA_KONEKTORU; }

}  // namespace tyrka::AdresyUctu
