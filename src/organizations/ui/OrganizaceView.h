#pragma once
// The organisation page of the settings: the active organisation (its name, a menu of the user's organisations
// when there are several, the plan badge), its members with their roles, and what the user's role allows
// (PravaOrg): owners and admins add members by e-mail, change roles and remove members; admins switch whether
// the admins see their recordings. It shows an OrgData and calls its operations; it starts no load itself.
// The removal's confirmation ("Odebrat …?") is a message box behind a replaceable hook. Main thread only.

#include <functional>
#include <optional>

#include <QWidget>

#include "organizations/OrgData.h"
#include "ui-kit/Styl.h"

class QLineEdit;
class QLabel;
class QVBoxLayout;
class QAbstractButton;
class QToolButton;

namespace tyrka {

class OrgVyber;
class Prepinac;
class TlacitkoStyl;

class OrganizaceView final : public QWidget {
  Q_OBJECT

 public:
  // Asks whether to remove (the title "Odebrat <name>?"); true: remove.
  using Potvrzeni = std::function<bool(QWidget* rodic, const QString& titulek)>;
  // Makes another organisation active (the chooser's choice).
  using Prepnuti = std::function<void(const StavOrg& stav, const OrgPolozka& cil)>;

  // `orgVyber`: the application's organisation chooser, which the default `prepni` asks; without one a
  // choice of another organisation does nothing.
  OrganizaceView(OrgData& data, Vzhled v, OrgVyber* orgVyber = nullptr, QWidget* rodic = nullptr);

  Potvrzeni potvrd;
  Prepnuti prepni;

  // The settings screen's organisation page with a model of its own (made with `z`, living as long as the page):
  // the page and the model whose nacti() loads it.
  struct SModelem {
    OrganizaceView* strana = nullptr;
    OrgData* data = nullptr;
  };
  static SModelem sModelem(OrgData::Zavislosti z, Vzhled v, OrgVyber* orgVyber, QWidget* rodic = nullptr);

  // ---- for tests and pictures ----
  // The rows shown, top to bottom, as their display text.
  QStringList radky() const;
  // The role menu of a member's row (nullptr when the row has none), its remove button (nullptr likewise).
  QToolButton* menuRole(const std::string& id) const;
  TlacitkoStyl* odebrat(const std::string& id) const;
  QToolButton* menuOrganizace() const { return menuOrg_; }
  QLineEdit* pole() const { return pole_; }
  TlacitkoStyl* pridat() const { return pridat_; }
  Prepinac* sdileni() const { return sdileni_; }
  QLabel* chyba() const { return chyba_; }
  bool nacita() const { return spinner_ != nullptr; }

 private:
  void obnov();
  void postav();
  void obnovStavy();
  QWidget* kartaOrganizace(const StavOrg& s);
  QWidget* sekceClenu(const StavOrg& s);
  QWidget* radekClena(const StavOrg& s, const Clen& c);
  void zeptejSeNaOdebrani(const Clen& c);

  OrgData& data_;
  Vzhled vzhled_;
  QVBoxLayout* sloupec_;
  QWidget* obsah_ = nullptr;
  std::optional<StavOrg> postavenyStav_;
  std::optional<std::string> postavenaChyba_;
  bool postaveno_ = false;
  QWidget* spinner_ = nullptr;
  QToolButton* menuOrg_ = nullptr;
  QLineEdit* pole_ = nullptr;
  TlacitkoStyl* pridat_ = nullptr;
  Prepinac* sdileni_ = nullptr;
  QLabel* chyba_ = nullptr;
  std::map<std::string, QToolButton*> menuRoli_;
  std::map<std::string, TlacitkoStyl*> odebrani_;
  QStringList radky_;
};

}  // namespace tyrka
