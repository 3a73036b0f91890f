#include "platform/input/FokusAtspi.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QList>
#include <QString>
#include <QVariant>

#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <vector>

namespace tyrka::input {

namespace {

using Hodiny = std::chrono::steady_clock;

// AT-SPI's state numbers (bit n of the two-word state set).
constexpr int kAktivni = 1;
constexpr int kEditovatelny = 7;
constexpr int kZamereny = 12;
constexpr int kZobrazeny = 25;
constexpr int kJenProCteni = 43;
// A window with more elements than this is not searched to the end; the answer is then "unknown".
constexpr int kNejvicPrvku = 4000;

struct Prvek {
  QString sluzba;
  QString cesta;
};

// One named connection, closed at the end of the query.
class Spojeni final {
 public:
  explicit Spojeni(const QString& adresa) : nazev_(novyNazev()), c_(QDBusConnection::connectToBus(adresa, nazev_)) {}
  explicit Spojeni(QDBusConnection::BusType) : c_(QDBusConnection::sessionBus()), vlastni_(false) {}
  ~Spojeni() {
    if (vlastni_) QDBusConnection::disconnectFromBus(nazev_);
  }
  Spojeni(const Spojeni&) = delete;
  Spojeni& operator=(const Spojeni&) = delete;
  QDBusConnection& operator*() { return c_; }
  QDBusConnection* operator->() { return &c_; }

 private:
  static QString novyNazev() {
    static std::atomic<int> cislo{0};
    return QStringLiteral("tyrka-atspi-%1").arg(++cislo);
  }
  QString nazev_;
  QDBusConnection c_;
  bool vlastni_ = true;
};

class Dotaz final {
 public:
  Dotaz(QDBusConnection& c, Hodiny::time_point konec) : c_(c), konec_(konec) {}

  std::optional<QList<QVariant>> zavolej(const QString& sluzba, const QString& cesta, const QString& rozhrani,
                                         const QString& metoda, const QList<QVariant>& argumenty = {}) {
    const auto zbyva = std::chrono::duration_cast<std::chrono::milliseconds>(konec_ - Hodiny::now()).count();
    if (zbyva <= 0) {
      vyprselo_ = true;
      return std::nullopt;
    }
    QDBusMessage m = QDBusMessage::createMethodCall(sluzba, cesta, rozhrani, metoda);
    m.setArguments(argumenty);
    const QDBusMessage odpoved = c_.call(m, QDBus::Block, static_cast<int>(zbyva));
    if (odpoved.type() != QDBusMessage::ReplyMessage) return std::nullopt;
    return odpoved.arguments();
  }

  std::optional<std::vector<Prvek>> deti(const Prvek& p) {
    auto v = zavolej(p.sluzba, p.cesta, "org.a11y.atspi.Accessible", "GetChildren");
    if (!v || v->isEmpty() || !v->at(0).canConvert<QDBusArgument>()) return std::nullopt;
    const QDBusArgument a = v->at(0).value<QDBusArgument>();
    std::vector<Prvek> deti;
    a.beginArray();
    while (!a.atEnd()) {
      QString sluzba;
      QDBusObjectPath cesta;
      a.beginStructure();
      a >> sluzba >> cesta;
      a.endStructure();
      deti.push_back({sluzba, cesta.path()});
    }
    a.endArray();
    return deti;
  }

  // The state set as a 64-bit mask.
  std::optional<unsigned long long> stav(const Prvek& p) {
    auto v = zavolej(p.sluzba, p.cesta, "org.a11y.atspi.Accessible", "GetState");
    if (!v || v->isEmpty()) return std::nullopt;
    std::vector<unsigned> slova;
    if (v->at(0).canConvert<QDBusArgument>()) {
      const QDBusArgument a = v->at(0).value<QDBusArgument>();
      a.beginArray();
      while (!a.atEnd()) {
        uint s = 0;
        a >> s;
        slova.push_back(s);
      }
      a.endArray();
    } else {
      for (uint s : v->at(0).value<QList<uint>>()) slova.push_back(s);
    }
    unsigned long long maska = 0;
    for (size_t i = 0; i < slova.size() && i < 2; ++i) maska |= static_cast<unsigned long long>(slova[i]) << (32 * i);
    return maska;
  }

  std::optional<unsigned> pid(const QString& sluzba) {
    auto v = zavolej("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                     "GetConnectionUnixProcessID", {sluzba});
    if (!v || v->isEmpty()) return std::nullopt;
    return v->at(0).toUInt();
  }

  bool vyprselo() const { return vyprselo_; }

 private:
  QDBusConnection& c_;
  Hodiny::time_point konec_;
  bool vyprselo_ = false;
};

bool ma(unsigned long long stav, int bit) { return (stav >> bit) & 1ULL; }

// Opens the session bus of the query into `sezeni`; false without one.
bool otevriSezeni(const DotazAtspi& dotaz, std::optional<Spojeni>& sezeni) {
  if (dotaz.sezeni.empty()) {
    // Without an address the bus library would try to launch a session bus of its own.
    const char* a = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (!a || !*a) return false;
    sezeni.emplace(QDBusConnection::SessionBus);
  } else {
    sezeni.emplace(QString::fromStdString(dotaz.sezeni));
  }
  return (*sezeni)->isConnected();
}

std::optional<QString> adresaPristupnosti(const DotazAtspi& dotaz, Hodiny::time_point konec) {
  if (const char* a = std::getenv("AT_SPI_BUS_ADDRESS"); a && *a) return QString::fromUtf8(a);
  std::optional<Spojeni> sezeni;
  if (!otevriSezeni(dotaz, sezeni)) return std::nullopt;
  Dotaz d(**sezeni, konec);
  auto v = d.zavolej("org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus", "GetAddress");
  if (!v || v->isEmpty()) return std::nullopt;
  const QString adresa = v->at(0).toString();
  if (adresa.isEmpty()) return std::nullopt;
  return adresa;
}

// Searches the active window's showing elements for the focused one.
std::optional<FokusTextu> hledejVOkne(Dotaz& d, const Prvek& okno) {
  std::vector<Prvek> zasobnik{okno};
  int prohledano = 0;
  while (!zasobnik.empty()) {
    if (++prohledano > kNejvicPrvku || d.vyprselo()) return std::nullopt;
    const Prvek p = zasobnik.back();
    zasobnik.pop_back();
    const auto s = d.stav(p);
    if (!s) continue;
    if (ma(*s, kZamereny)) {
      return ma(*s, kEditovatelny) && !ma(*s, kJenProCteni) ? FokusTextu::zapisovatelny : FokusTextu::nezapisovatelny;
    }
    if (p.cesta != okno.cesta && !ma(*s, kZobrazeny)) continue;
    if (auto deti = d.deti(p)) zasobnik.insert(zasobnik.end(), deti->rbegin(), deti->rend());
  }
  return d.vyprselo() ? std::nullopt : std::optional(FokusTextu::nezapisovatelny);
}

}  // namespace

bool registrAtspiOdpovida(const DotazAtspi& dotaz) {
  const auto konec = Hodiny::now() + dotaz.limit;
  const auto adresa = adresaPristupnosti(dotaz, konec);
  if (!adresa) return false;
  Spojeni a11y(*adresa);
  if (!a11y->isConnected()) return false;
  Dotaz d(*a11y, konec);
  return d.deti({"org.a11y.atspi.Registry", "/org/a11y/atspi/accessible/root"}).has_value();
}

bool zapniPristupnost(const DotazAtspi& dotaz) {
  const auto konec = Hodiny::now() + dotaz.limit;
  std::optional<Spojeni> sezeni;
  if (!otevriSezeni(dotaz, sezeni)) return false;
  Dotaz d(**sezeni, konec);
  return d
      .zavolej("org.a11y.Bus", "/org/a11y/bus", "org.freedesktop.DBus.Properties", "Set",
               {QStringLiteral("org.a11y.Status"), QStringLiteral("IsEnabled"),
                QVariant::fromValue(QDBusVariant(QVariant(true)))})
      .has_value();
}

FokusTextu fokusAtspi(const DotazAtspi& dotaz) {
  const auto konec = Hodiny::now() + dotaz.limit;
  const auto adresa = adresaPristupnosti(dotaz, konec);
  if (!adresa) return FokusTextu::neznamy;
  Spojeni a11y(*adresa);
  if (!a11y->isConnected()) return FokusTextu::neznamy;
  Dotaz d(*a11y, konec);
  const auto aplikace = d.deti({"org.a11y.atspi.Registry", "/org/a11y/atspi/accessible/root"});
  if (!aplikace) return FokusTextu::neznamy;
  const unsigned ja = static_cast<unsigned>(::getpid());
  for (const Prvek& app : *aplikace) {
    if (app.sluzba.isEmpty()) continue;
    const auto pid = d.pid(app.sluzba);
    if (!pid || *pid == ja) continue;
    const auto okna = d.deti(app);
    if (!okna) continue;
    for (const Prvek& okno : *okna) {
      const auto s = d.stav(okno);
      if (!s || !ma(*s, kAktivni)) continue;
      return hledejVOkne(d, okno).value_or(FokusTextu::neznamy);
    }
    if (d.vyprselo()) break;
  }
  return FokusTextu::neznamy;
}

}  // namespace tyrka::input
