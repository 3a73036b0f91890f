#pragma once
// The state of the dictionary screen: the stored rules, the newest dictation as the user corrects it, the
// dictation as transcribed (the base for learning) and the message after saving. Every action writes the
// settings store at once and reloads the rules from it. Main thread only.

#include "speech/Opravy.h"

#include <functional>
#include <string>
#include <vector>

namespace tyrka {

class SlovnikData final {
 public:
  // Puts the corrected text on the clipboard (replacing its contents); set by the screen.
  using DoSchranky = std::function<void(const std::string&)>;

  SlovnikData();

  // Each time the screen opens: the rules, the newest dictation (editor and base), no message.
  void nacti();
  // "Uložit opravy": learns from the base and the editor, stores the rules, puts the editor's text on the
  // clipboard, reloads and sets the message.
  void ulozOpravy(const DoSchranky& doSchranky);
  // "Přidat": stores the rule (pridejOpravu decides whether it is one) and reloads.
  void pridej(const std::string& z, const std::string& na);
  // The delete button of a row: removes every rule with that `z` ignoring case, keeps the rest's order.
  void smaz(const std::string& z);

  // The rows of the list: by lower-cased `z` in code-point order (stable).
  std::vector<Oprava> razena() const;
  bool lzeUlozit() const { return !puvodni.empty(); }

  std::vector<Oprava> pravidla;
  std::string diktat;
  std::string puvodni;
  std::string hlaska;
  std::function<void()> zmeneno;  // after every action and load

 private:
  void oznam();
};

// The message after saving, for the rules as learned.
std::string hlaskaUlozeni(const std::vector<Oprava>& naucene);

}  // namespace tyrka
