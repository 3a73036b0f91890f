#pragma once
// The web library page on a FakeService: a small page of the project's own at "/knihovna" that shows a side
// menu, rows of the service's and the local recordings, and calls the program's bridge, reporting what it found
// back to the service, plus the page's own routes.
//
//   FakeService sluzba;  SluzbaWebu web(sluzba);
//   GET  /knihovna               the page (sets the session cookie "relace"); with "?ram=<address>" it embeds a
//                                frame from that address (another origin)
//   GET  /ciziram                the embedded frame's page: reports whether it sees the bridge and local media
//   POST /knihovna/hlaseni       the page's report (JSON): {"app", "verze", "trida", "info", "cekajici",
//                                "soubory", "fetch", "chyba"}; /knihovna/udalost: each "uxotyrka" event's detail;
//                                /knihovna/ram: the frame's report
//   POST /api/web/predani        "Authorization: Bearer <token>" → 200 {"kod": "kod-123"}, else 401
//   POST /api/web/odhlasit       "X-Uxo: 1" → 200 {"ok": true} and the cookie removed, else 400
//   GET  /api/org/zvuk/<kdo>/<id> "Authorization" → 200 with the bytes given by nastavZvuk, 404 for another id
// Faults (503 for the page, delays) go through FakeService::nastavPoruchu.

#include "support/FakeService.h"

#include <memory>
#include <string>

namespace tyrka::test {

class SluzbaWebu final {
 public:
  explicit SluzbaWebu(FakeService& sluzba);

  // The page's HTML (the same text GET /knihovna serves).
  static std::string stranka();
  // The audio the colleague's recording route serves for `id`.
  void nastavZvuk(std::string id, std::string bajty);

 private:
  FakeService& sluzba_;
  std::shared_ptr<void> zvuky_;
};

}  // namespace tyrka::test
