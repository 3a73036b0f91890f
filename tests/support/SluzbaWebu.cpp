/*
 * Serves a small HTML library page and answers the requests made by that page and its host
 * program. The constructor registers the handlers on the FakeService it is given, and the page's
 * script does the rest: it queries the bridge object, posts what it found, and may embed a second
 * page that posts its own findings. The one piece of state that changes is a map of audio bytes,
 * filled through nastavZvuk and read by the audio route under a mutex, so a test can add
 * recordings before or after requests start.
 */
#include "support/SluzbaWebu.h"

#include <map>
#include <memory>
#include <mutex>

namespace tyrka::test {

namespace {

// Without window.uxoTyrka, start() posts a report whose app and verze are null and shows only the
// service's rows. With it, info, mistni and nastaveni are awaited in turn, and jdi('/knihovna')
// comes after them so that the rows include the waiting local recordings. The fetch field is a
// status and a byte count, for example "200 4" for four bytes. The call 'nesmysl' records how the
// bridge rejects a call: its message lands in chyba as it is, while a failed bridge call before it
// gets the prefix "CHYBA ", so the two can be told apart.
const char* kStranka = R"HTML(<!doctype html>
<html lang="cs"><head><meta charset="utf-8"><title>Knihovna týrky</title>
<style>
:root { color-scheme: light dark; }
body { margin: 0; font: 14px/1.4 sans-serif; background: #fff; color: #111; display: flex; height: 100vh; }
.side { width: 201px; box-sizing: border-box; padding: 44px 0 0; background: #f3f3f3; flex: none; }
.side a { display: block; padding: 8px 18px; color: inherit; text-decoration: none; }
.side a.aktivni { font-weight: bold; }
main { flex: 1; padding: 44px 28px; overflow: auto; }
h1 { font-size: 20px; margin: 0 0 16px; }
.radek { display: block; padding: 10px 12px; border-bottom: 1px solid #8884; color: inherit; text-decoration: none; }
.radek small { opacity: .6; margin-left: 8px; }
#stav { margin-top: 18px; opacity: .7; font-size: 12px; }
html.uxo-nastaveni main { opacity: .3; }
@media (prefers-color-scheme: dark) { body { background: #0b0b0b; color: #ededed; } .side { background: #161616; } }
</style></head>
<body>
<nav class="side">
  <a data-nav href="#" onclick="jdi('/knihovna'); return false">Knihovna</a>
  <a data-nav href="#" onclick="jdi('/organizace'); return false">Organizace</a>
  <a data-nav href="#" onclick="jdi('/knihovna/kos'); return false">Koš</a>
  <a data-nav href="#" onclick="jdi('/nastaveni'); return false">Nastavení</a>
</nav>
<main><h1 id="nadpis">Knihovna</h1><div id="obsah"></div><div id="stav"></div></main>
<script>
var most = window.uxoTyrka, mistni = null, nastaveni = null;
function posli(cesta, data) {
  return fetch(cesta, { method: 'POST', headers: { 'Content-Type': 'application/json' }, body: JSON.stringify(data) });
}
function radky() {
  var h = '<a class="radek" href="#" onclick="jdi(\'/detail\'); return false">Porada vedení<small>služba</small></a>' +
          '<a class="radek" href="#" onclick="jdi(\'/detail\'); return false">Ukázka produktu<small>služba</small></a>';
  ((mistni && mistni.cekajici) || []).forEach(function (n) {
    h += '<a class="radek radek-mistni" href="#">' + n.nazev.replace(/</g, '&lt;') + '<small>' + n.stav + '</small></a>';
  });
  return h;
}
function jdi(cesta) {
  var nadpis = { '/knihovna': 'Knihovna', '/organizace': 'Organizace', '/knihovna/kos': 'Koš', '/nastaveni': 'Nastavení',
                 '/detail': 'Porada vedení' }[cesta] || (cesta.indexOf('/knihovna/mistni/') === 0 ? 'Nahrávka v počítači' : cesta);
  document.getElementById('nadpis').textContent = nadpis;
  var o = document.getElementById('obsah');
  if (cesta === '/knihovna') o.innerHTML = radky();
  else if (cesta === '/nastaveni') o.textContent = nastaveni ? ('Klávesa: ' + nastaveni.klice.klavesa + ', verze ' + nastaveni.verze) : 'Nastavení';
  else if (cesta === '/detail') o.textContent = 'Shrnutí a přepis ze služby.';
  else o.textContent = '';
}
window.addEventListener('uxotyrka', function (e) { posli('/knihovna/udalost', e.detail); });
async function start() {
  var zprava = { app: most ? most.app : null, verze: most ? most.verze : null,
                 trida: document.documentElement.classList.contains('app-mac') };
  if (!most) { posli('/knihovna/hlaseni', zprava); jdi('/knihovna'); return; }
  try {
    zprava.info = await most.zavolej('info');
    mistni = await most.zavolej('mistni');
    zprava.cekajici = mistni.cekajici.length;
    zprava.soubory = Object.keys(mistni.soubory).length;
    nastaveni = await most.zavolej('nastaveni');
    var prvni = Object.values(mistni.soubory)[0] || mistni.cekajici.filter(function (n) { return n.zvuk; })[0];
    if (prvni) {
      try {
        var r = await fetch(prvni.zvuk);
        zprava.fetch = r.status + ' ' + (await r.arrayBuffer()).byteLength;
      } catch (e) { zprava.fetch = 'chyba ' + e.message; }
    }
    try { await most.zavolej('nesmysl'); } catch (e) { zprava.chyba = e.message; }
  } catch (e) { zprava.chyba = 'CHYBA ' + e.message; }
  jdi('/knihovna');
  document.getElementById('stav').textContent = 'Most: ' + (zprava.info ? 'verze ' + zprava.info.verze : 'nic');
  posli('/knihovna/hlaseni', zprava);
  var ram = new URLSearchParams(location.search).get('ram');
  if (ram && mistni) {
    var f = document.createElement('iframe');
    var prvniMistni = (mistni.cekajici.filter(function (n) { return n.zvuk; })[0] || {}).zvuk || '';
    f.src = ram + '/ciziram?zvuk=' + encodeURIComponent(prvniMistni) + '&zpet=' + encodeURIComponent(location.origin);
    f.style.cssText = 'width:10px;height:10px;border:0';
    document.body.appendChild(f);
  }
}
start();
</script>
</body></html>
)HTML";

// Both onload and onerror resolve the promise, so a report is posted whether the sound could be
// read or not: media is then, for example, "200 4" or "chyba". The field most holds the typeof
// text, "undefined" when the frame has no bridge. The POST path is relative, so it goes to the
// origin that served this frame, not to the embedding page's.
const char* kCiziRam = R"HTML(<!doctype html><html><head><meta charset="utf-8"></head><body><script>
(async function () {
  var p = new URLSearchParams(location.search), z = { most: typeof window.uxoTyrka };
  z.media = await new Promise(function (hotovo) {
    var x = new XMLHttpRequest();
    x.open('GET', p.get('zvuk'));
    x.responseType = 'arraybuffer';
    x.onload = function () { hotovo(x.status + ' ' + x.response.byteLength); };
    x.onerror = function () { hotovo('chyba'); };
    x.send();
  });
  fetch('/knihovna/ram', { method: 'POST', headers: { 'Content-Type': 'application/json' }, body: JSON.stringify(z) });
})();
</script></body></html>)HTML";

// Audio bytes by recording id. A test may write while a request handler reads, so podleId is
// touched only with zamek held.
struct Zvuky {
  std::mutex zamek;
  std::map<std::string, std::string> podleId;
};

}  // namespace

std::string SluzbaWebu::stranka() { return kStranka; }

SluzbaWebu::SluzbaWebu(FakeService& sluzba) : sluzba_(sluzba) {
  // The audio handler holds its own shared_ptr, so the map stays valid for requests that come
  // after this object is gone. The member keeps it as shared_ptr<void>, which still destroys a
  // Zvuky properly because the deleter was fixed by make_shared.
  auto zvuky = std::make_shared<Zvuky>();
  zvuky_ = zvuky;
  sluzba.nastav("GET", "/knihovna", [](const ZaznamPozadavku&) {
    OdpovedSluzby o;
    o.typ = "text/html; charset=utf-8";
    o.telo = kStranka;
    o.hlavicky.push_back({"Set-Cookie", "relace=1; Path=/; HttpOnly"});
    // With no-store each visit asks the service again, so a cached page cannot hide a fault set
    // later.
    o.hlavicky.push_back({"Cache-Control", "no-store"});
    return o;
  });
  sluzba.nastav("GET", "/ciziram", [](const ZaznamPozadavku&) {
    OdpovedSluzby o;
    o.typ = "text/html; charset=utf-8";
    o.telo = kCiziRam;
    return o;
  });
  // These reports are only acknowledged; the handler does not look at their bodies.
  for (const char* cesta : {"/knihovna/hlaseni", "/knihovna/udalost", "/knihovna/ram"})
    sluzba.nastav("POST", cesta, [](const ZaznamPozadavku&) { return OdpovedSluzby::json({{"ok", true}}); });
  sluzba.nastav("POST", "/api/web/predani", [](const ZaznamPozadavku& z) {
    const auto a = z.hlavicka("Authorization");
    // "Bearer " is 7 characters, so a header of just that length carries no token and gets 401;
    // with one more character it passes, whatever the token is.
    if (!a || !a->starts_with("Bearer ") || a->size() <= 7) return OdpovedSluzby::json({{"chyba", "Nepřihlášen."}}, 401);
    return OdpovedSluzby::json({{"kod", "kod-123"}});
  });
  sluzba.nastav("POST", "/api/web/odhlasit", [](const ZaznamPozadavku& z) {
    // A missing header gives an empty optional, which differs from "1", so it gets 400 just like a
    // wrong value.
    if (z.hlavicka("X-Uxo") != std::optional<std::string>("1")) return OdpovedSluzby::json({{"chyba", "X-Uxo"}}, 400);
    OdpovedSluzby o = OdpovedSluzby::json({{"ok", true}});
    // A browser drops the cookie only when the name and Path match those set by GET /knihovna, so
    // the two must change together.
    o.hlavicky.push_back({"Set-Cookie", "relace=; Path=/; Max-Age=0"});
    return o;
  });
  sluzba.nastav("GET", "/api/org/zvuk/([^/]+)/([^/]+)", [zvuky](const ZaznamPozadavku& z) {
    if (!z.hlavicka("Authorization")) return OdpovedSluzby::json({{"chyba", "Nepřihlášen."}}, 401);
    std::lock_guard zamek(zvuky->zamek);
    // shody holds the pattern's groups in order: for /api/org/zvuk/jana/r7 index 1 is "r7". The
    // first group is not consulted, so a recording is served whatever name precedes its id.
    const auto it = zvuky->podleId.find(z.shody.size() > 1 ? z.shody[1] : "");
    if (it == zvuky->podleId.end()) return OdpovedSluzby::json({{"chyba", "Není."}}, 404);
    OdpovedSluzby o;
    o.typ = "audio/mp4";
    o.telo = it->second;
    return o;
  });
}

void SluzbaWebu::nastavZvuk(std::string id, std::string bajty) {
  // The cast back is valid only because the constructor stored a Zvuky here. A second call for the
  // same id replaces the bytes, and the next request gets the new ones.
  auto z = std::static_pointer_cast<Zvuky>(zvuky_);
  std::lock_guard zamek(z->zamek);
  z->podleId[std::move(id)] = std::move(bajty);
}

}  // namespace tyrka::test
