#include "web-library/ui/SouboryKnihovny.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QIODevice>
#include <QMap>
#include <QRegularExpression>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "web-library/AdresaKnihovny.h"
#include "web-library/MistniNahravky.h"
#include "web-library/RozsahBajtu.h"

namespace tyrka {

namespace {

// A stretch of a regular file (from `od`, `velikost` bytes) read by explicit offsets: seek only moves our
// position, a read that fails or comes short reports an error, so the engine never gets bytes from another place
// than the one asked.
class CteniSouboru final : public QIODevice {
 public:
  CteniSouboru(int fd, qint64 od, qint64 velikost, QObject* rodic)
      : QIODevice(rodic), fd_(fd), od_(od), velikost_(velikost) {
    open(QIODevice::ReadOnly);
  }
  ~CteniSouboru() override {
    if (fd_ >= 0) ::close(fd_);
  }
  bool isSequential() const override { return false; }
  qint64 size() const override { return velikost_; }

 protected:
  qint64 readData(char* data, qint64 kolik) override {
    const qint64 kde = pos();
    if (kde >= velikost_) return -1;
    // At most 1 MiB at once, whatever the engine asks.
    const qint64 n = std::min<qint64>({kolik, velikost_ - kde, qint64(1) << 20});
    qint64 precteno = 0;
    while (precteno < n) {
      const ssize_t r = ::pread(fd_, data + precteno, static_cast<size_t>(n - precteno), od_ + kde + precteno);
      if (r < 0 && errno == EINTR) continue;
      if (r <= 0) {
        setErrorString(QStringLiteral("soubor nejde číst"));
        return -1;  // also a file that became shorter: no bytes from beyond
      }
      precteno += r;
    }
    return precteno;
  }
  qint64 writeData(const char*, qint64) override { return -1; }

 private:
  int fd_;
  qint64 od_;
  qint64 velikost_;
};

// The real path of an open file.
std::filesystem::path skutecnaCesta(int fd) {
  std::error_code ec;
  return std::filesystem::read_symlink("/proc/self/fd/" + std::to_string(fd), ec);
}

}  // namespace

void zaregistrujSchema() {
  QWebEngineUrlScheme schema("uxotyrka");
  schema.setSyntax(QWebEngineUrlScheme::Syntax::Host);
  schema.setFlags(QWebEngineUrlScheme::SecureScheme | QWebEngineUrlScheme::CorsEnabled |
                  QWebEngineUrlScheme::ContentSecurityPolicyIgnored);
  QWebEngineUrlScheme::registerScheme(schema);
  // The engine's remote debugging is a developer's switch; it never listens beyond this computer.
  if (const char* ladeni = std::getenv("QTWEBENGINE_REMOTE_DEBUGGING")) {
    std::string v = ladeni;
    const auto dvojtecka = v.rfind(':');
    const std::string port = dvojtecka == std::string::npos ? v : v.substr(dvojtecka + 1);
    ::setenv("QTWEBENGINE_REMOTE_DEBUGGING", ("127.0.0.1:" + port).c_str(), 1);
  }
}

std::optional<std::string> typMedia(std::string_view pripona) {
  std::string p(pripona);
  for (char& c : p) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (p == "mov") return "video/quicktime";
  if (p == "mp4") return "video/mp4";
  if (p == "wav") return "audio/wav";
  if (p == "caf") return "audio/x-caf";
  if (p == "m4a") return "audio/mp4";
  return std::nullopt;
}

SouboryKnihovny::SouboryKnihovny(MistniNahravky& mistni, QUrl knihovna, QObject* rodic)
    : QWebEngineUrlSchemeHandler(rodic), mistni_(mistni), knihovna_(std::move(knihovna)) {}

void SouboryKnihovny::requestStarted(QWebEngineUrlRequestJob* pozadavek) {
  const auto odmitni = [pozadavek] { pozadavek->fail(QWebEngineUrlRequestJob::UrlNotFound); };
  // Only the library page may read local media.
  if (!jeVlastni(pozadavek->initiator(), knihovna_) || (povoleno && !povoleno()))
    return pozadavek->fail(QWebEngineUrlRequestJob::RequestDenied);
  const QUrl url = pozadavek->requestUrl();
  if (url.host() != QLatin1String("soubor")) return odmitni();
  const QStringList casti = url.path(QUrl::FullyEncoded).split(QLatin1Char('/'));
  // "/<id>": the id is the first component after the leading slash; encoded characters are no part of an id.
  if (casti.size() < 2 || !casti[0].isEmpty()) return odmitni();
  const std::string id = casti[1].toStdString();
  const auto cesta = mistni_.cesta(id);
  if (!cesta) return odmitni();
  const auto typ = typMedia(cesta->extension().string().empty() ? "" : cesta->extension().string().substr(1));
  if (!typ) return odmitni();
  const int fd = ::open(cesta->c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return odmitni();
  struct stat st {};
  std::error_code ec;
  const auto koren = std::filesystem::weakly_canonical(mistni_.koren(), ec);
  const std::string skutecna = skutecnaCesta(fd).string();
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || ec ||
      !skutecna.starts_with(koren.string() + "/")) {
    ::close(fd);
    return odmitni();
  }
  const auto hlavicky = pozadavek->requestHeaders();
  std::optional<std::string> rozsah;
  for (auto it = hlavicky.cbegin(); it != hlavicky.cend(); ++it)
    if (it.key().compare("range", Qt::CaseInsensitive) == 0) rozsah = it.value().toStdString();
  const RozsahBajtu r = rozsahBajtu(rozsah ? std::optional<std::string_view>(*rozsah) : std::nullopt,
                                    static_cast<std::uint64_t>(st.st_size));
  if (r.stav == 416) {
    ::close(fd);
    return pozadavek->fail(QWebEngineUrlRequestJob::RequestFailed);
  }
  // The engine serves a plain "bytes=<first>-[<last>]" itself by seeking the whole file; any other range our rule
  // answers (a suffix, several ranges) it would get wrong, so it gets exactly those bytes as the whole answer.
  static const QRegularExpression prosty(QStringLiteral("^\\s*bytes=\\d+-\\d*\\s*$"));
  const bool cely = r.stav == 200 || prosty.match(QString::fromStdString(*rozsah)).hasMatch();
  // The device belongs to the job: it goes with it, also when the page stops the request.
  auto* zarizeni = cely ? new CteniSouboru(fd, 0, st.st_size, pozadavek)
                        : new CteniSouboru(fd, static_cast<qint64>(r.od), static_cast<qint64>(r.delka()), pozadavek);
  pozadavek->reply(QByteArray::fromStdString(*typ), zarizeni);
}

}  // namespace tyrka
