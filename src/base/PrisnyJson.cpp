#include "base/PrisnyJson.h"

#include <cmath>
#include <limits>

namespace tyrka {

namespace {

const char* nazevTypu(const nlohmann::json& h) {
  switch (h.type()) {
    case nlohmann::json::value_t::null: return "null";
    case nlohmann::json::value_t::object: return "objekt";
    case nlohmann::json::value_t::array: return "pole";
    case nlohmann::json::value_t::string: return "text";
    case nlohmann::json::value_t::boolean: return "logická hodnota";
    case nlohmann::json::value_t::number_integer:
    case nlohmann::json::value_t::number_unsigned:
    case nlohmann::json::value_t::number_float: return "číslo";
    default: return "jiná hodnota";
  }
}

}  // namespace

PrisnyJson::PrisnyJson(const nlohmann::json& hodnota, std::string cesta)
    : hodnota_(&hodnota), cesta_(std::move(cesta)) {}

nlohmann::json PrisnyJson::rozeber(std::string_view telo) {
  try {
    return nlohmann::json::parse(telo);
  } catch (const nlohmann::json::exception& e) {
    throw NecitelnyJson(std::string("JSON nejde přečíst: ") + e.what());
  }
}

void PrisnyJson::chyba(std::string_view co) const {
  throw NecitelnyJson(cesta_ + ": " + std::string(co));
}

void PrisnyJson::overSeznam() const {
  if (!hodnota_->is_array()) chyba(std::string("čekám pole, je ") + nazevTypu(*hodnota_));
}

void PrisnyJson::overObjekt() const {
  if (!hodnota_->is_object()) chyba(std::string("čekám objekt, je ") + nazevTypu(*hodnota_));
}

std::string PrisnyJson::text() const {
  if (!hodnota_->is_string()) chyba(std::string("čekám text, je ") + nazevTypu(*hodnota_));
  return hodnota_->get<std::string>();
}

bool PrisnyJson::logicka() const {
  if (!hodnota_->is_boolean()) chyba(std::string("čekám logickou hodnotu, je ") + nazevTypu(*hodnota_));
  return hodnota_->get<bool>();
}

std::int64_t PrisnyJson::cele() const {
  const auto& h = *hodnota_;
  if (h.is_number_integer() && !h.is_number_unsigned()) return h.get<std::int64_t>();
  if (h.is_number_unsigned()) {
    const auto u = h.get<std::uint64_t>();
    if (u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) chyba("celé číslo mimo rozsah");
    return static_cast<std::int64_t>(u);
  }
  if (h.is_number_float()) {
    const double d = h.get<double>();
    // 2^63 is the first value past the range; every double below it in magnitude converts exactly.
    if (std::isfinite(d) && std::trunc(d) == d && d >= -9223372036854775808.0 && d < 9223372036854775808.0)
      return static_cast<std::int64_t>(d);
    chyba("čekám celé číslo, je číslo s desetinnou částí nebo mimo rozsah");
  }
  chyba(std::string("čekám celé číslo, je ") + nazevTypu(h));
}

double PrisnyJson::cislo() const {
  if (!hodnota_->is_number()) chyba(std::string("čekám číslo, je ") + nazevTypu(*hodnota_));
  return hodnota_->get<double>();
}

PrisnyJson PrisnyJson::clen(std::string_view klic) const {
  auto c = clenNepovinny(klic);
  if (!c) throw NecitelnyJson(cesta_ + "." + std::string(klic) + ": chybí");
  return *c;
}

std::optional<PrisnyJson> PrisnyJson::clenNepovinny(std::string_view klic) const {
  overObjekt();
  const auto it = hodnota_->find(klic);
  if (it == hodnota_->end() || it->is_null()) return std::nullopt;
  return PrisnyJson(*it, cesta_ + "." + std::string(klic));
}

std::optional<std::string> PrisnyJson::textNepovinny(std::string_view klic) const {
  const auto c = clenNepovinny(klic);
  return c ? std::optional<std::string>(c->text()) : std::nullopt;
}

std::optional<bool> PrisnyJson::logickaNepovinna(std::string_view klic) const {
  const auto c = clenNepovinny(klic);
  return c ? std::optional<bool>(c->logicka()) : std::nullopt;
}

std::optional<std::int64_t> PrisnyJson::celeNepovinne(std::string_view klic) const {
  const auto c = clenNepovinny(klic);
  return c ? std::optional<std::int64_t>(c->cele()) : std::nullopt;
}

std::optional<double> PrisnyJson::cisloNepovinne(std::string_view klic) const {
  const auto c = clenNepovinny(klic);
  return c ? std::optional<double>(c->cislo()) : std::nullopt;
}

}  // namespace tyrka
