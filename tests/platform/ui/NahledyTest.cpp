// Pictures of widgets, windows outside every screen and menus (the application is made by UiTest.cpp).
#include "platform/ui/MenuNahled.h"
#include "platform/ui/Obrazek.h"
#include "platform/ui/OknoMimoObrazovku.h"
#include "platform/ui/VzhledPlochy.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QImage>
#include <QMenu>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

namespace {

namespace fs = std::filesystem;
using namespace tyrka::ui;

class Docasna {
 public:
  Docasna() {
    std::string vzor = (fs::temp_directory_path() / "nahledy-XXXXXX").string();
    if (!::mkdtemp(vzor.data())) throw std::runtime_error("mkdtemp");
    cesta_ = vzor;
  }
  ~Docasna() { fs::remove_all(cesta_); }
  fs::path operator/(const char* n) const { return cesta_ / n; }

 private:
  fs::path cesta_;
};

QWidget* barevny(QWidget* rodic, QColor barva, QRect kde) {
  auto* w = new QWidget(rodic);
  w->setAutoFillBackground(true);
  QPalette p = w->palette();
  p.setColor(QPalette::Window, barva);
  w->setPalette(p);
  w->setGeometry(kde);
  return w;
}

TEST(UlozPohled, PixelyPodleMeritkaSouborNahrazenBezSlozkyNic) {
  Docasna d;
  QWidget w;
  w.resize(100, 50);
  barevny(&w, Qt::red, QRect(0, 0, 100, 50));
  struct Pripad {
    double meritko;
    QSize pixely;
  };
  for (const Pripad& p : {Pripad{2, {200, 100}}, Pripad{8, {800, 400}}, Pripad{3, {300, 150}}}) {
    const fs::path f = d / "w.png";
    ASSERT_TRUE(ulozPohled(w, f, p.meritko));
    const QImage obraz(QString::fromStdString(f.string()));
    EXPECT_EQ(obraz.size(), p.pixely);
    EXPECT_EQ(obraz.pixelColor(obraz.width() - 1, obraz.height() - 1), QColor(Qt::red));
  }
  EXPECT_FALSE(ulozPohled(w, d / "neni/w.png"));
  EXPECT_FALSE(fs::exists(d / "neni"));
  QWidget prazdny;
  prazdny.resize(0, 10);
  EXPECT_FALSE(ulozPohled(prazdny, d / "p.png"));
  EXPECT_FALSE(fs::exists(d / "p.png"));
}

TEST(OknoMimoObrazovku, ZustaneKdeJeAVykresliCelyObsah) {
  OknoMimoObrazovku okno(QRect(-5000, -5000, 300, 200));
  barevny(&okno, Qt::blue, QRect(0, 0, 300, 200));
  barevny(&okno, Qt::green, QRect(250, 150, 50, 50));
  okno.show();
  QApplication::processEvents();
  EXPECT_EQ(okno.geometry(), QRect(-5000, -5000, 300, 200));
  const QImage obraz = vykresliPohled(okno, 2);
  ASSERT_EQ(obraz.size(), QSize(600, 400));
  EXPECT_EQ(obraz.pixelColor(2, 2), QColor(Qt::blue));
  EXPECT_EQ(obraz.pixelColor(598, 398), QColor(Qt::green));
  EXPECT_EQ(okno.geometry(), QRect(-5000, -5000, 300, 200));
}

TEST(MenuNahled, VelikostOddelovacAZkratky) {
  QMenu menu;
  QMenu pod(QStringLiteral("Organizace"));
  menu.addAction(QStringLiteral("Otevřít knihovnu"))->setShortcut(QKeySequence(Qt::SHIFT | Qt::CTRL | Qt::Key_Q));
  menu.addAction(QStringLiteral("&Nastavení…"))->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
  menu.addSeparator();
  QAction* podmenu = menu.addMenu(&pod);
  podmenu->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
  MenuNahled n(menu);
  EXPECT_EQ(n.size(), QSize(250, 10 + 22 * 3 + 11));  // 87
  ASSERT_EQ(n.polozky().size(), 4u);
  EXPECT_EQ(n.polozky()[0].vpravo, QStringLiteral("Ctrl+Shift+Q"));
  EXPECT_EQ(n.polozky()[1].titulek, QStringLiteral("Nastavení…"));
  EXPECT_EQ(n.polozky()[1].vpravo, QStringLiteral("Ctrl+Q"));
  EXPECT_TRUE(n.polozky()[2].oddelovac);
  EXPECT_EQ(n.polozky()[3].vpravo, QStringLiteral("›"));  // a submenu wins over its shortcut
  EXPECT_EQ(MenuNahled::textZkratky(QKeySequence(Qt::ALT | Qt::Key_Q)), QStringLiteral("Q"));
  EXPECT_EQ(MenuNahled::textZkratky(QKeySequence()), QString());

  // The separator after two items is the 1 pt line from y 54 to 55, 12 pt in from each side.
  const QImage obraz = vykresliPohled(n, 1);
  const QColor cara = obraz.pixelColor(125, 54);
  EXPECT_NEAR(cara.redF(), 0.32, 0.01);
  EXPECT_NEAR(obraz.pixelColor(125, 53).redF(), 0.17, 0.01);
  EXPECT_NEAR(obraz.pixelColor(125, 55).redF(), 0.17, 0.01);
  EXPECT_NEAR(obraz.pixelColor(8, 54).redF(), 0.17, 0.01);

  MenuNahled prazdne{QMenu()};
  EXPECT_EQ(prazdne.size(), QSize(250, 10));
}

}  // namespace

namespace {

// Sets an environment variable for one scope and puts the old value back.
class Promenna {
 public:
  Promenna(const char* nazev, const char* hodnota) : nazev_(nazev) {
    if (const char* h = std::getenv(nazev)) stara_ = h;
    if (hodnota)
      ::setenv(nazev, hodnota, 1);
    else
      ::unsetenv(nazev);
  }
  ~Promenna() {
    if (stara_)
      ::setenv(nazev_, stara_->c_str(), 1);
    else
      ::unsetenv(nazev_);
  }

 private:
  const char* nazev_;
  std::optional<std::string> stara_;
};

TEST(VzhledPlochy, PodleVlastniPromenneGtkANastaveniGtk) {
  Docasna d;
  const std::string konfigurace = (d / "config").string();
  fs::create_directories(d / "config" / "gtk-3.0");
  Promenna xdg("XDG_CONFIG_HOME", konfigurace.c_str());
  Promenna gtk("GTK_THEME", nullptr);
  Promenna vlastni("ZRM_VZHLED", nullptr);
  auto nastaveniGtk = [&](const char* obsah) { std::ofstream(d / "config" / "gtk-3.0" / "settings.ini") << obsah; };

  nastaveniGtk("[Settings]\ngtk-application-prefer-dark-theme = 1\n");
  EXPECT_TRUE(plochaChceTmavy());
  nastaveniGtk("[Settings]\ngtk-theme-name=Adwaita-dark\n");
  EXPECT_TRUE(plochaChceTmavy());
  nastaveniGtk("[Settings]\ngtk-application-prefer-dark-theme=false\ngtk-theme-name=Adwaita-dark\n");
  EXPECT_FALSE(plochaChceTmavy());  // the explicit preference wins over the theme's name
  nastaveniGtk("[Settings]\ngtk-theme-name=Adwaita\n");
  {
    Promenna t("GTK_THEME", "Adwaita:dark");
    EXPECT_TRUE(plochaChceTmavy());
  }
  {
    Promenna v("ZRM_VZHLED", "svetly");
    Promenna t("GTK_THEME", "Adwaita:dark");
    EXPECT_FALSE(plochaChceTmavy());
  }
  {
    Promenna v("ZRM_VZHLED", "tmavy");
    EXPECT_TRUE(plochaChceTmavy());
  }
}

}  // namespace
