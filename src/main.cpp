// Entry point of Uxo Týrka.
#include "platform/sys/Log.h"

#include <QApplication>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  app.setQuitOnLastWindowClosed(false);
  return app.exec();
}
