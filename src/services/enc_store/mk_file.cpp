#include "services/enc_store/mk_file.h"

#include "foundation/crypto/crypto_core.h"
#include "services/enc_store/enc_store_errors.h"

#include <QtCore/QStringDecoder>

#include <cmath>

namespace {

TypeError badKey(const char* key) {
    return TypeError(QStringLiteral("mk.json: \"%1\" has the wrong type").arg(QLatin1String(key)),
                     QStringLiteral("mk.json：“%1”类型错误").arg(QLatin1String(key)),
                     enc_errors::kMkJsonInvalid);
}

bool mkAbsent(const Json& j, const char* key) {
    auto it = j.find(key);
    return it == j.end() || it->is_null();
}

}  // namespace

Json MkFile::toJson() const {
    Json j = params.toJson();
    if (hint && !hint->isEmpty()) j["hint"] = json::toStd(*hint);
    if (recovery) {
        j["wrapsVersion"] = wrapsVersion;
        j["recovery"] = *recovery;
    }
    return j;
}

MkFile MkFile::fromJson(const Json& j) {
    if (!j.is_object()) throw enc_errors::mkJsonInvalid(QStringLiteral("not a JSON object"));
    MkFile f;
    try {
        f.params = MkKdfParams::fromJson(j);
    } catch (const AppError& e) {
        throw enc_errors::mkJsonInvalid(e.en());
    }
    try {
        (void)crypto_core::b64d(f.params.salt);
    } catch (const CryptoError&) {
        throw enc_errors::mkJsonInvalid(QStringLiteral("\"salt\" is not base64"));
    }
    if (!mkAbsent(j, "hint")) {
        if (!j.at("hint").is_string()) throw badKey("hint");
        f.hint = json::toQ(j.at("hint").get_ref<const std::string&>());
    }
    if (!mkAbsent(j, "recovery")) {
        if (!j.at("recovery").is_object()) throw badKey("recovery");
        f.recovery = j.at("recovery");
    }
    if (!mkAbsent(j, "wrapsVersion")) {
        const Json& v = j.at("wrapsVersion");
        if (!v.is_number()) throw badKey("wrapsVersion");
        const double t = std::trunc(v.get<double>());
        if (!std::isfinite(t) || t < 0 || t > 1e6) throw badKey("wrapsVersion");
        f.wrapsVersion = static_cast<int>(t);
    }
    return f;
}

MkFile MkFile::parse(const QByteArray& bytes) {
    std::optional<Json> parsed = json::parse(bytes);
    if (!parsed) throw enc_errors::mkJsonInvalid(QStringLiteral("not JSON"));
    return fromJson(*parsed);
}

QString mkFingerprintOf(const QByteArray& fileBytes) {
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = utf8.decode(fileBytes);
    if (!utf8.hasError()) return crypto_core::sha256Hex(fileBytes);
    // Read as text with replacement characters, as the file's text is meant.
    return crypto_core::sha256Hex(text.toUtf8());
}
