#pragma once
// The corrections dictionary: rules that replace words and phrases the speech engines keep getting wrong.
// The list lives in the settings store under "slovnikOprav" (UTF-8 text of one compact JSON array of
// {"z", "na"} objects, stored as a data value); every call reads the store afresh, nothing is cached.
// Texts are UTF-8. Matching ignores case and treats a letter or digit of any script next to a match as part
// of a longer word, so such a match is left alone.
//
// opravText and naucSeZOpravy: any thread. pridejOpravu and the setter: the user-interface thread (they
// read, change and write the whole list without a lock).

#include <string>
#include <vector>

namespace tyrka {

struct Oprava {
  std::string z;   // what the engines write: one or more words, matched as whole words, ignoring case
  std::string na;  // what stands there instead, inserted as stored (but for raising its first character)
  bool operator==(const Oprava&) const = default;
};

// Applies every stored rule, longest `z` first (in user-perceived characters; equal lengths keep their
// stored order). Stores nothing.
std::string opravText(const std::string& text);

// Adds a rule (both sides trimmed) or replaces the one with the same `z` ignoring case; the new rule stands
// last. Both sides empty after trimming, or equal ignoring case: nothing changes.
void pridejOpravu(const std::string& z, const std::string& na);

// One rule per stretch of changed words between the transcribed and the corrected text, in text order.
// Changes of case or of punctuation around words, and words only added or only removed, yield nothing.
std::vector<Oprava> naucSeZOpravy(const std::string& prepsano, const std::string& opraveno);

// The stored list; a value that is not a JSON array of objects with string members "z" and "na" reads as
// empty (the whole value, not the one element).
std::vector<Oprava> slovnikOprav();
void nastavSlovnikOprav(const std::vector<Oprava>& pravidla);

// The stored form of a list and its reading (the two halves of the accessor above).
std::string zakodujOpravy(const std::vector<Oprava>& pravidla);
std::vector<Oprava> dekodujOpravy(const std::string& utf8);

// Lower-cased, canonically composed form: the identity of a rule in the list.
std::string klicOpravy(const std::string& z);

}  // namespace tyrka
