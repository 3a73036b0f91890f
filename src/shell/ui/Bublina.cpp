#include "shell/ui/Bublina.h"

#include "shell/GeometrieListy.h"
#include "ui-kit/BarvyListy.h"
#include "shell/ui/ObrazovkyQt.h"

#include <QLabel>

namespace tyrka {

Bublina::Bublina()
    : PanelBokem({barvy::seda(0.06, 0.95), 18, barvy::seda(1, 0.14), 1, true}, QSize(100, 36)),
      text_(new QLabel(this)) {
  text_->setTextFormat(Qt::RichText);
}

QString Bublina::text() const { return text_->text(); }

void Bublina::ukaz(const std::vector<Cast>& casti, const QRect& lista, const QRect& kotva, Hrana hrana) {
  QString html;
  for (std::size_t i = 0; i < casti.size(); ++i) {
    const Cast& c = casti[i];
    QString styl;
    switch (c.druh) {
      case Cast::Druh::titulek: styl = "font-size:15px; font-weight:500; color:#ffffff"; break;
      case Cast::Druh::cas:
        styl = "font-size:15px; font-weight:700; color:#ff453a; font-family:monospace";
        break;
      case Cast::Druh::druha: styl = "font-size:15px; font-weight:700; color:#ffffff"; break;
      case Cast::Druh::organizace: styl = "font-size:13px; font-weight:400; color:rgba(255,255,255,140)"; break;
    }
    if (i) html += QStringLiteral("&nbsp;&nbsp;");
    html += QStringLiteral("<span style=\"%1\">%2</span>").arg(styl, c.text.toHtmlEscaped());
  }
  text_->setText(html);
  text_->adjustSize();
  const auto r = rozlozBublinu({static_cast<double>(text_->width()), static_cast<double>(text_->height())});
  resize(static_cast<int>(r.panel.sirka), static_cast<int>(r.panel.vyska));
  text_->move(doQt(r.text, PrevodOsy{r.panel.vyska}).topLeft());
  ukazVedle(lista, kotva, hrana);
}

}  // namespace tyrka
