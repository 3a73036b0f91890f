// The wake from sleep as logind announces it: PrepareForSleep(false) from the owner of "org.freedesktop.login1"
// calls back; going to sleep, or the same signal from another client, does not.

#include "platform/session/ProbuzeniPocitace.h"

#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>

#include "platform/sys/Proces.h"
#include "support/Cekani.h"
#include "support/ProgramNaPozadi.h"
#include "support/QtJadroTestu.h"

#include <cstdlib>

TYRKA_QT_JADRO_TESTU("session_unit_test");

namespace tyrka {
namespace {

using namespace std::chrono_literals;

void posli(QDBusConnection& spojeni, bool spanek) {
  QDBusMessage m = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/login1"),
                                              QStringLiteral("org.freedesktop.login1.Manager"),
                                              QStringLiteral("PrepareForSleep"));
  m << spanek;
  ASSERT_TRUE(spojeni.send(m));
}

TEST(ProbuzeniPocitace, JenProbuzeniOdLogindu) {
  if (!sys::najdiProgram("dbus-daemon")) GTEST_SKIP() << "dbus-daemon chybí";
  test::ProgramNaPozadi sbernice(sys::Prikaz{.argumenty = {"dbus-daemon", "--session", "--nofork", "--print-address=1"}});
  ASSERT_TRUE(test::pockejNa([&] { return sbernice.radek(0).has_value() || sbernice.skoncil(); }, 20s));
  const auto adresa = sbernice.radek(0);
  ASSERT_TRUE(adresa && adresa->rfind("unix:", 0) == 0) << adresa.value_or("");
  // The process's system bus is this one (read at its first use, below).
  ::setenv("DBUS_SYSTEM_BUS_ADDRESS", adresa->c_str(), 1);

  int probuzeni = 0;
  ProbuzeniPocitace p([&] { ++probuzeni; });
  ASSERT_TRUE(p.posloucha());

  QDBusConnection logind = QDBusConnection::connectToBus(QString::fromStdString(*adresa), QStringLiteral("logind"));
  QDBusConnection jiny = QDBusConnection::connectToBus(QString::fromStdString(*adresa), QStringLiteral("jiny"));
  ASSERT_TRUE(logind.isConnected() && jiny.isConnected());
  ASSERT_TRUE(logind.registerService(QStringLiteral("org.freedesktop.login1")));
  // Our connection learns the name's owner on its own time: wakes are sent until the first one arrives.
  ASSERT_TRUE(test::zpracujDokud([&] {
    posli(logind, false);
    return test::zpracujDokud([&] { return probuzeni >= 1; }, 300ms);
  }, 20s));
  // Earlier wakes still on their way are through once logind's connection and ours have done a round trip.
  ASSERT_TRUE(logind.interface()->isServiceRegistered(QStringLiteral("org.freedesktop.DBus")).value());
  ASSERT_TRUE(QDBusConnection::systemBus().interface()->isServiceRegistered(QStringLiteral("org.freedesktop.DBus")).value());
  QCoreApplication::processEvents();
  // Then going to sleep and another client's wake are ignored: the next wake that counts is logind's marker.
  const int predtim = probuzeni;
  posli(logind, true);
  posli(jiny, false);
  // Signals of one sender arrive in order; the other client's has gone through the bus before our marker
  // once a round trip of its own is done.
  ASSERT_TRUE(jiny.interface()->isServiceRegistered(QStringLiteral("org.freedesktop.DBus")).value());
  posli(logind, false);
  EXPECT_TRUE(test::zpracujDokud([&] { return probuzeni > predtim; }, 10s));
  EXPECT_EQ(probuzeni, predtim + 1);

  QDBusConnection::disconnectFromBus(QStringLiteral("logind"));
  QDBusConnection::disconnectFromBus(QStringLiteral("jiny"));
  ::unsetenv("DBUS_SYSTEM_BUS_ADDRESS");
}

}  // namespace
}  // namespace tyrka
