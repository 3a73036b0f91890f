#pragma once
// The questions meeting detection asks of this computer: the sound server for the microphone and the
// applications recording from it, the X window list for the CRM's own call recording. Every failure
// (no sound server, no display) answers "no". Main thread; each call blocks for a few round trips.

#include <optional>
#include <string>
#include <vector>

namespace tyrka {

// The default input is being recorded from by any process (ours included).
bool mikrofonPouzivan();

// The entry of the list of call applications that records from an input now (our own streams excluded).
std::optional<std::string> hovorovaAplikaceSMikrofonem();

// Some on-screen window shows the CRM recording the call itself.
bool crmNahravaHovor();
// The title test of crmNahravaHovor: a title holding both "⏺ Nahrávám" and "ZRM CRM".
bool crmNahravaVOknech(const std::vector<std::string>& titulky);

}  // namespace tyrka
