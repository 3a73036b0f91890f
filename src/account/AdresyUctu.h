#pragma once
// The deployment's sign-in and connector settings, fixed when the program is built beside the service's
// default address: the prefix of every login token the service issues, the maker's privacy page, the built-in
// summary-tool connector address and the summary tool's connector page. Any thread.

#include <string_view>

namespace tyrka::AdresyUctu {

std::string_view predponaTokenu();    // three characters, e.g. "uxo"
std::string_view adresaSoukromi();    // an https address whose path is "/soukromi"
std::string_view adresaKonektoru();   // shown and copied when the organisation has no connector of its own
std::string_view strankaKonektoru();  // the summary tool's "/settings/connectors" page

}  // namespace tyrka::AdresyUctu
