#pragma once
// The sharing self-tests run inside the started application against the configured service:
//   "--test-sdileni" file              shares an existing movie file as a link, the way the share action does
//   "--test-video-odkaz" [T]           records a T s screen video (default 30) with live upload, then asks
//                                      for its link; a T that is not a finite number ≥ 0 ends with status 2
//   "--test-zive-soubor" file [MiB]    grows a copy of the file's first MiB (default 40) by 2 MiB a second
//                                      while the live upload follows it, changes bytes near its start after
//                                      the live upload stopped, then finishes the upload; the grown file
//                                      "test-zive-<time>.mov" stays in the per-user temporary folder
// Each returns one result text for the report file (the link and measured values, or "chyba: " and the
// reason); the reader of the text judges it. They block for the whole run: call them from a worker thread
// (never the main thread, which the live upload's start and stop are handed to).

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace tyrka {
class Nahravac;
class ZiveNahravani;
}  // namespace tyrka

namespace tyrka::samotest {

using Spanek = std::function<void(std::chrono::duration<double>)>;

// Whether the summary tool will write a video's summary: the program's own question (Jadro), so that each
// finish sends "prepis"="mac" exactly when the program's would (the switch "shrnutiPresClaude" on and the
// tool ready). Empty: never.
using ShrnutiPripraveno = std::function<bool()>;

std::string testSdileni(const std::vector<std::string>& argumenty, const ShrnutiPripraveno& shrnuti = {});

// `delka_s`: the seconds the option chain read (VybranyRezimPoSpusteni::delka_s).
std::string testVideoOdkaz(Nahravac& nahravac, ZiveNahravani& zive, double delka_s, Spanek spi = {},
                           const ShrnutiPripraveno& shrnuti = {});

std::string testZiveSoubor(ZiveNahravani& zive, const std::vector<std::string>& argumenty, Spanek spi = {},
                           const ShrnutiPripraveno& shrnuti = {});

// The count of piece indexes i of `hashe` whose digest the service holds under i exactly.
int platnychNaServeru(const std::vector<std::string>& hashe, const std::map<std::int64_t, std::string>& naServeru);

}  // namespace tyrka::samotest
