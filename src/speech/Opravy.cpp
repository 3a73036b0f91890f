#include "speech/Opravy.h"

#include "platform/sys/UlozisteNastaveni.h"

#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QTextBoundaryFinder>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <utility>

namespace tyrka {

namespace {

const std::string kKlic = "slovnikOprav";

QString q(const std::string& s) { return QString::fromStdString(s); }
std::string s(const QString& q) { return q.toStdString(); }

// Case mappings are Qt's full, locale-independent ones; the composed form makes canonically equivalent
// sequences compare equal.
QString nizke(const QString& t) { return t.normalized(QString::NormalizationForm_C).toLower(); }

int pocetZnaku(const QString& t) {
  QTextBoundaryFinder f(QTextBoundaryFinder::Grapheme, t);
  int n = 0;
  while (f.toNextBoundary() != -1) ++n;
  return n;
}

QString prvniZnak(const QString& t) {
  if (t.isEmpty()) return {};
  QTextBoundaryFinder f(QTextBoundaryFinder::Grapheme, t);
  const qsizetype konec = f.toNextBoundary();
  return t.left(konec < 0 ? t.size() : konec);
}

bool jeHranice(const QString& t, qsizetype pozice) {
  if (pozice <= 0 || pozice >= t.size()) return true;
  QTextBoundaryFinder f(QTextBoundaryFinder::Grapheme, t);
  f.setPosition(pozice);
  return f.isAtBoundary();
}

// One code point: its case property; several: equal to one case form and different from the other.
bool jeVelke(const QString& znak) {
  const auto body = znak.toUcs4();
  if (body.size() == 1) return QChar::isUpper(body[0]);
  return !znak.isEmpty() && znak == znak.toUpper() && znak != znak.toLower();
}
bool jeMale(const QString& znak) {
  const auto body = znak.toUcs4();
  if (body.size() == 1) return QChar::isLower(body[0]);
  return !znak.isEmpty() && znak == znak.toLower() && znak != znak.toUpper();
}

QStringList slova(const QString& t) {
  static const QRegularExpression mezery(QStringLiteral("\\s+"), QRegularExpression::UseUnicodePropertiesOption);
  return t.split(mezery, Qt::SkipEmptyParts);
}

QString orizniInterpunkci(const QString& t) {
  const auto body = t.toUcs4();
  qsizetype a = 0, b = body.size();
  while (a < b && QChar::isPunct(body[a])) ++a;
  while (b > a && QChar::isPunct(body[b - 1])) --b;
  return QString::fromUcs4(reinterpret_cast<const char32_t*>(body.constData()) + a, b - a);
}

QString srovnavaciTvar(const QString& slovo) { return orizniInterpunkci(nizke(slovo)); }

QString opravJednim(QString text, const Oprava& o) {
  const QStringList w = slova(q(o.z));
  if (w.isEmpty()) return text;
  QStringList casti;
  for (const auto& slovo : w) casti << QRegularExpression::escape(slovo);
  const QString vzor = QStringLiteral("(?<![\\p{L}\\p{N}])") + casti.join(QStringLiteral("\\s+")) +
                       QStringLiteral("(?![\\p{L}\\p{N}])");
  const QRegularExpression re(vzor, QRegularExpression::CaseInsensitiveOption |
                                        QRegularExpression::UseUnicodePropertiesOption);
  if (!re.isValid()) return text;
  std::vector<std::pair<qsizetype, qsizetype>> shody;
  auto it = re.globalMatch(text);
  while (it.hasNext()) {
    const auto m = it.next();
    shody.emplace_back(m.capturedStart(), m.capturedLength());
  }
  const QString na = q(o.na);
  const QString prvniNa = prvniZnak(na);
  const QString navelko = prvniNa.toUpper() + na.mid(prvniNa.size());
  const QString puvodni = text;
  for (auto i = shody.rbegin(); i != shody.rend(); ++i) {
    const auto [od, delka] = *i;
    // A match that begins or ends inside a user-perceived character (a letter and its combining mark)
    // would tear that character apart.
    if (!jeHranice(puvodni, od) || !jeHranice(puvodni, od + delka)) continue;
    const bool velke = jeVelke(prvniZnak(puvodni.mid(od, delka)));
    text.replace(od, delka, (velke && !na.isEmpty() && jeMale(prvniNa)) ? navelko : na);
  }
  return text;
}

}  // namespace

std::string zakodujOpravy(const std::vector<Oprava>& pravidla) {
  auto pole = nlohmann::ordered_json::array();
  for (const auto& o : pravidla) pole.push_back({{"z", o.z}, {"na", o.na}});
  return pole.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

std::vector<Oprava> dekodujOpravy(const std::string& utf8) {
  const auto j = nlohmann::json::parse(utf8, nullptr, false);
  if (j.is_discarded() || !j.is_array()) return {};
  std::vector<Oprava> pravidla;
  for (const auto& prvek : j) {
    if (!prvek.is_object()) return {};
    const auto z = prvek.find("z");
    const auto na = prvek.find("na");
    if (z == prvek.end() || na == prvek.end() || !z->is_string() || !na->is_string()) return {};
    pravidla.push_back({z->get<std::string>(), na->get<std::string>()});
  }
  return pravidla;
}

std::vector<Oprava> slovnikOprav() {
  const auto data = sys::UlozisteNastaveni::sdilene().data(kKlic);
  if (!data) return {};
  return dekodujOpravy(std::string(data->begin(), data->end()));
}

void nastavSlovnikOprav(const std::vector<Oprava>& pravidla) {
  const std::string text = zakodujOpravy(pravidla);
  sys::UlozisteNastaveni::sdilene().nastav(kKlic, sys::UlozisteNastaveni::Data(text.begin(), text.end()));
}

std::string klicOpravy(const std::string& z) { return s(nizke(q(z))); }

std::string opravText(const std::string& text) {
  auto pravidla = slovnikOprav();
  if (pravidla.empty()) return text;
  std::vector<std::pair<int, Oprava>> razena;
  razena.reserve(pravidla.size());
  for (auto& o : pravidla) razena.emplace_back(pocetZnaku(q(o.z)), std::move(o));
  std::stable_sort(razena.begin(), razena.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
  QString t = q(text);
  for (const auto& [delka, o] : razena) t = opravJednim(std::move(t), o);
  return s(t);
}

void pridejOpravu(const std::string& z, const std::string& na) {
  const QString zt = q(z).trimmed();
  const QString nat = q(na).trimmed();
  if (zt.isEmpty() || nat.isEmpty() || nizke(zt) == nizke(nat)) return;
  const QString klic = nizke(zt);
  auto pravidla = slovnikOprav();
  std::erase_if(pravidla, [&](const Oprava& o) { return nizke(q(o.z)) == klic; });
  pravidla.push_back({s(zt), s(nat)});
  nastavSlovnikOprav(pravidla);
}

std::vector<Oprava> naucSeZOpravy(const std::string& prepsano, const std::string& opraveno) {
  const QStringList a = slova(q(prepsano));
  const QStringList b = slova(q(opraveno));
  const auto m = static_cast<size_t>(a.size());
  const auto n = static_cast<size_t>(b.size());
  std::vector<QString> sa(m), sb(n);
  for (size_t i = 0; i < m; ++i) sa[i] = srovnavaciTvar(a[static_cast<qsizetype>(i)]);
  for (size_t j = 0; j < n; ++j) sb[j] = srovnavaciTvar(b[static_cast<qsizetype>(j)]);
  // L[i][j]: the longest common subsequence of the words from a[i] and from b[j] on.
  std::vector<std::vector<int>> L(m + 1, std::vector<int>(n + 1, 0));
  for (size_t i = m; i-- > 0;)
    for (size_t j = n; j-- > 0;)
      L[i][j] = sa[i] == sb[j] ? L[i + 1][j + 1] + 1 : std::max(L[i + 1][j], L[i][j + 1]);

  std::vector<Oprava> vysledek;
  QStringList cekaZ, cekaNa;
  auto uzavri = [&] {
    const QString z = orizniInterpunkci(cekaZ.join(QLatin1Char(' ')));
    const QString na = orizniInterpunkci(cekaNa.join(QLatin1Char(' ')));
    if (!z.isEmpty() && !na.isEmpty() && nizke(z) != nizke(na)) vysledek.push_back({s(z), s(na)});
    cekaZ.clear();
    cekaNa.clear();
  };
  size_t i = 0, j = 0;
  while (true) {
    if (i == m && j == n) {
      uzavri();
      return vysledek;
    }
    if (i < m && j < n && sa[i] == sb[j]) {
      uzavri();
      ++i;
      ++j;
    } else if (i < m && (j == n || L[i + 1][j] > L[i][j + 1])) {
      cekaZ << a[static_cast<qsizetype>(i++)];
    } else {
      cekaNa << b[static_cast<qsizetype>(j++)];
    }
  }
}

}  // namespace tyrka
