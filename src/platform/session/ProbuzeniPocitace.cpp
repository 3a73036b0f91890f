#include "platform/session/ProbuzeniPocitace.h"

#include "platform/sys/Log.h"

#include <QDBusConnection>
#include <QDBusError>
#include <QObject>

namespace tyrka {

// The QObject that receives the signal (a slot needs one; the header stays free of Qt's meta-objects).
struct ProbuzeniPocitace::Prijemce final : QObject {
  Q_OBJECT

 public:
  explicit Prijemce(std::function<void()> f) : poProbuzeni(std::move(f)) {}
  std::function<void()> poProbuzeni;
  bool posloucha = false;

 public slots:
  void pripravaNaSpanek(bool spanek) {
    if (!spanek && poProbuzeni) poProbuzeni();
  }
};

ProbuzeniPocitace::ProbuzeniPocitace(std::function<void()> poProbuzeni)
    : prijemce_(std::make_unique<Prijemce>(std::move(poProbuzeni))) {
  QDBusConnection sbernice = QDBusConnection::systemBus();
  // Only logind's own name may send it: a signal of the same shape from another client is not a wake.
  prijemce_->posloucha = sbernice.isConnected() &&
                         sbernice.connect(QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
                                          QStringLiteral("org.freedesktop.login1.Manager"),
                                          QStringLiteral("PrepareForSleep"), prijemce_.get(), SLOT(pripravaNaSpanek(bool)));
  if (!prijemce_->posloucha)
    zapisDoLogu("probuzení: systémová sběrnice nedostupná (" + sbernice.lastError().message().toStdString() +
                "), probuzení počítače se nesleduje");
}

ProbuzeniPocitace::~ProbuzeniPocitace() = default;

bool ProbuzeniPocitace::posloucha() const { return prijemce_->posloucha; }

}  // namespace tyrka

#include "ProbuzeniPocitace.moc"
