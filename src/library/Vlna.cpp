#include "library/Vlna.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>

#include <nlohmann/json.hpp>

namespace tyrka {

namespace {

// The double whose shortest decimal form is the float's own, so the file shows "0.123" rather than the
// float's binary expansion, and reads back as the same float.
double jakoDouble(float f) {
  if (!std::isfinite(f)) return 0.0;
  char buf[32];
  const auto r = std::to_chars(buf, buf + sizeof buf, f);
  *r.ptr = '\0';
  return std::strtod(buf, nullptr);
}

}  // namespace

std::string Vlna::json() const {
  nlohmann::json j = nlohmann::json::object();
  j["verze"] = verze;
  j["zdroj"] = zdroj;
  if (zmena) j["zmena"] = *zmena;
  j["delka"] = delka;
  nlohmann::json h = nlohmann::json::array();
  h.get_ref<nlohmann::json::array_t&>().reserve(hodnoty.size());
  for (const float v : hodnoty) h.push_back(jakoDouble(v));
  j["hodnoty"] = std::move(h);
  if (mluvci) j["mluvci"] = *mluvci;
  return j.dump();
}

std::optional<Vlna> Vlna::zJson(std::string_view text) {
  const auto j = nlohmann::json::parse(text, nullptr, false);
  if (j.is_discarded() || !j.is_object()) return std::nullopt;
  const auto cele = [&j](const char* klic) -> std::optional<std::int64_t> {
    const auto it = j.find(klic);
    if (it == j.end() || !it->is_number_integer()) return std::nullopt;
    if (it->is_number_unsigned() && it->get<std::uint64_t>() > static_cast<std::uint64_t>(INT64_MAX))
      return std::nullopt;
    return it->get<std::int64_t>();
  };
  const auto cislo = [&j](const char* klic) -> std::optional<double> {
    const auto it = j.find(klic);
    if (it == j.end() || !it->is_number()) return std::nullopt;
    return it->get<double>();
  };
  Vlna v;
  const auto verze = cele("verze");
  const auto zdroj = cele("zdroj");
  const auto delka = cislo("delka");
  if (!verze || !zdroj || !delka) return std::nullopt;
  v.verze = *verze;
  v.zdroj = *zdroj;
  v.delka = *delka;
  if (const auto it = j.find("zmena"); it != j.end() && !it->is_null()) {
    if (!it->is_number()) return std::nullopt;
    v.zmena = it->get<double>();
  }
  const auto h = j.find("hodnoty");
  if (h == j.end() || !h->is_array()) return std::nullopt;
  v.hodnoty.reserve(h->size());
  for (const auto& x : *h) {
    if (!x.is_number()) return std::nullopt;
    const double d = x.get<double>();
    if (std::fabs(d) > std::numeric_limits<float>::max()) return std::nullopt;
    v.hodnoty.push_back(static_cast<float>(d));
  }
  if (const auto it = j.find("mluvci"); it != j.end() && !it->is_null()) {
    if (!it->is_array()) return std::nullopt;
    std::vector<std::uint8_t> m;
    m.reserve(it->size());
    for (const auto& x : *it) {
      if (!x.is_number_unsigned() || x.get<std::uint64_t>() > 255) return std::nullopt;
      m.push_back(static_cast<std::uint8_t>(x.get<std::uint64_t>()));
    }
    v.mluvci = std::move(m);
  }
  return v;
}

}  // namespace tyrka
