// A window of another application for the accessibility tests: a line edit, a read-only line edit and a
// button; the one named by the first argument ("pole", "jenCteni", "tlacitko") gets the focus. Prints
// "pripraveno" once its window holds the X server's focus and the widget has Qt's focus, then "text:" and the
// line edit's text at every change, and runs until ended.
#include <QApplication>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  const char* volba = argc > 1 ? argv[1] : "pole";
  QWidget okno;
  auto* l = new QVBoxLayout(&okno);
  auto* pole = new QLineEdit;
  auto* jenCteni = new QLineEdit("jen ke čtení");
  jenCteni->setReadOnly(true);
  auto* tlacitko = new QPushButton("Tlačítko");
  l->addWidget(pole);
  l->addWidget(jenCteni);
  l->addWidget(tlacitko);
  QObject::connect(pole, &QLineEdit::textChanged, [](const QString& t) {
    std::printf("text:%s\n", t.toUtf8().constData());
    std::fflush(stdout);
  });
  okno.setWindowTitle("okno s polem");
  okno.resize(300, 120);
  okno.show();
  QWidget* cil = std::strcmp(volba, "jenCteni") == 0 ? static_cast<QWidget*>(jenCteni)
                 : std::strcmp(volba, "tlacitko") == 0 ? static_cast<QWidget*>(tlacitko)
                                                       : pole;
  // No window manager on the test display: the server's focus is given as a click would.
  QTimer kontrola;
  bool hotovo = false;
  QObject::connect(&kontrola, &QTimer::timeout, [&] {
    if (hotovo) return;
    if (!okno.isActiveWindow()) {
      QProcess::execute("xdotool", {"windowfocus", "--sync", QString::number(okno.winId())});
      okno.activateWindow();
      return;
    }
    if (QApplication::focusWidget() != cil) {
      cil->setFocus();
      return;
    }
    hotovo = true;
    std::printf("pripraveno\n");
    std::fflush(stdout);
  });
  kontrola.start(100);
  return app.exec();
}
