// The yardstick of the bar's start: the smallest Qt widgets program that shows a window and waits.
#include <QApplication>
#include <QWidget>

int main(int argc, char** argv) {
  QApplication aplikace(argc, argv);
  QWidget okno;
  okno.resize(320, 48);
  okno.setWindowTitle(QStringLiteral("okno"));
  okno.show();
  return aplikace.exec();
}
