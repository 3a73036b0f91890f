#pragma once
// The "uxotyrka" scheme: local media for the web library page at "uxotyrka://soubor/<local id>". Only the
// library page's own origin gets them; only regular audio and movie files whose real path lies inside the real
// recordings root are served, read by explicit offsets (a failed read fails the request, it never yields bytes
// from another place). The engine answers a single byte range by seeking the device we hand it; a range that
// cannot be served, like every refusal, fails the request.
//
//   zaregistrujSchema();                       // in main(), before any QApplication exists
//   profil->installUrlSchemeHandler("uxotyrka", new SouboryKnihovny(mistni, adresa, profil));
//
// Main thread (the engine calls requestStarted there).

#include <QWebEngineUrlSchemeHandler>

#include <QUrl>

#include <functional>
#include <optional>
#include <string>

namespace tyrka {

class MistniNahravky;

// Registers the scheme (host syntax, secure, CORS-enabled, local content may not reach it). Call once in main()
// before the QApplication exists. Also keeps the engine's remote debugging (a developer's variable) on this
// computer only.
void zaregistrujSchema();

// The Content-Type of an allowed media file by its extension (any case); nothing for anything else.
std::optional<std::string> typMedia(std::string_view pripona);

class SouboryKnihovny final : public QWebEngineUrlSchemeHandler {
  Q_OBJECT

 public:
  // `knihovna`: the page's address (its origin is the only one served).
  SouboryKnihovny(MistniNahravky& mistni, QUrl knihovna, QObject* rodic = nullptr);

  void requestStarted(QWebEngineUrlRequestJob* pozadavek) override;

  // Whether media are served now (not to an unusable page's error document); empty: always.
  std::function<bool()> povoleno;

 private:
  MistniNahravky& mistni_;
  QUrl knihovna_;
};

}  // namespace tyrka
