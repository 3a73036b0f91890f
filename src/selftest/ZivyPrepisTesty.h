#pragma once
// Self-test modes of the live transcript, run headless on a recorded meeting in real time:
//   "--test-zivy-prepis" meeting-folder output-folder [minutes=4] [pass-seconds=60]
//   "--test-zive"        the same, and the lines delivered live to the service
// The meeting folder holds "mic.m4a" and "system.m4a"; both are replayed through ZivyPrepis at the wall
// clock's pace, 10 ms per step, while a simulated dictation holds the go-ahead gate closed from 1.9 to 2.3
// pass lengths after the start. Report lines (printed at the end, no report file):
//   "nahráno <s> s za <s> s, procesor appky během nahrávání <s> s (<%> % jednoho jádra)"
//   "kolo <n>: zvuk <s> s, výpočet <s> s, procesor <s> s, přepsáno do <s> s, zpoždění <s> s[ (po stopce)]"
//   "odloženo kvůli diktování: <n> dotazů"
//   "řádků přepisu: <n>, soubor <path>"
// An engine that cannot be loaded adds "motor pro přepis chybí: <reason>" first. Exit status 0 when the
// transcript has a line, the gate refused at least once and (for "--test-zive") the live part held.

#include <string>
#include <vector>

namespace tyrka::samotest {

int samotestZivehoPrepisu(const std::vector<std::string>& argumenty, bool sledovat);

}  // namespace tyrka::samotest
