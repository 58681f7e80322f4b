#include "foundation/crypto/key_formats.h"

#include "foundation/crypto/crypto_core.h"
#include "utils/errors.h"

#include <cmath>

namespace {

TypeError badMember(const char* what, const char* key) {
    return TypeError(QStringLiteral("%1: \"%2\" is missing or has the wrong type").arg(QLatin1String(what), QLatin1String(key)),
                     QStringLiteral("%1：“%2”缺失或类型错误").arg(QLatin1String(what), QLatin1String(key)),
                     QStringLiteral("bad_key_format"));
}

QString requiredString(const Json& j, const char* what, const char* key) {
    if (!j.is_object()) throw badMember(what, key);
    auto it = j.find(key);
    if (it == j.end() || !it->is_string()) throw badMember(what, key);
    return json::toQ(it->get_ref<const std::string&>());
}

}  // namespace

Json Wrapped::toJson() const {
    Json j = Json::object();
    j["ct"] = json::toStd(ct);
    j["nonce"] = json::toStd(nonce);
    j["mac"] = json::toStd(mac);
    return j;
}

Wrapped Wrapped::fromJson(const Json& j) {
    Wrapped w;
    w.ct = requiredString(j, "Wrapped key", "ct");
    w.nonce = requiredString(j, "Wrapped key", "nonce");
    w.mac = requiredString(j, "Wrapped key", "mac");
    return w;
}

MkKdfParams MkKdfParams::newDefault(int iterations) {
    return MkKdfParams(crypto_core::b64e(crypto_core::randBytes(kSaltBytes)), iterations);
}

Json MkKdfParams::toJson() const {
    Json j = Json::object();
    j["salt"] = json::toStd(salt);
    j["iter"] = iter;
    j["kdf"] = kKdfName;
    return j;
}

MkKdfParams MkKdfParams::fromJson(const Json& j) {
    MkKdfParams p;
    p.salt = requiredString(j, "Key parameters", "salt");
    auto it = j.find("iter");
    const std::optional<int> iter = it == j.end() ? std::nullopt : iterationsOf(*it);
    if (!iter) throw badMember("Key parameters", "iter");
    p.iter = *iter;
    return p;
}

std::optional<int> MkKdfParams::iterationsOf(const Json& value) {
    if (!value.is_number()) return std::nullopt;
    // PBKDF2 takes a positive int; anything else cannot derive a key.
    const double t = std::trunc(value.get<double>());
    if (!std::isfinite(t) || t < 1 || t > 2147483647.0) return std::nullopt;
    return value.is_number_integer() ? static_cast<int>(value.get<qint64>()) : static_cast<int>(t);
}
