#include "services/enc_store/index_codec.h"

#include "services/crypto_core/crypto_core.h"
#include "services/enc_store/repo_io.h"
#include "utils/errors.h"

#include <QtCore/QStringDecoder>

namespace index_codec {
namespace {

TypeError badDocument(const QString& detail) {
    return TypeError(QStringLiteral("The vault index is malformed: %1").arg(detail),
                     QStringLiteral("笔记库索引格式错误：%1").arg(detail), QStringLiteral("bad_index"));
}

const char* kSealedKey = "index_sealed";
const char* kSealedTsKey = "index_sealed_ts";

Json readMarkers(const VaultLayout& layout) {
    try {
        std::optional<QByteArray> bytes = enc_io::readIfExists(layout.migrationsJson);
        if (!bytes) return Json::object();
        std::optional<Json> obj = json::parseObject(*bytes);
        return obj ? std::move(*obj) : Json::object();
    } catch (const std::exception&) {
        return Json::object();
    }
}

}  // namespace

bool isSealed(const QByteArray& fileBytes) {
    if (crypto_core::looksLikeSecretBoxJson(fileBytes)) return true;
    try {
        return crypto_core::looksLikeSecretBoxJson(crypto_core::b64d(fileBytes.trimmed()));
    } catch (const CryptoError&) {
        return false;
    }
}

std::optional<IndexRecordList> openSealed(const SecureBytes& key, const QByteArray& fileBytes) {
    QByteArray plain;
    try {
        plain = crypto_core::decryptBytesWithDek(key, fileBytes);
    } catch (const CryptoError&) {
        return std::nullopt;
    }
    IndexRecordList records = parseDocument(plain);
    wipeBytes(plain);
    return records;
}

IndexRecordList parseDocument(const QByteArray& jsonText) {
    std::optional<Json> doc = json::parse(jsonText);
    if (!doc) throw badDocument(QStringLiteral("not JSON"));
    if (!doc->is_object()) throw badDocument(QStringLiteral("not a JSON object"));
    IndexRecordList out;
    auto it = doc->find("items");
    if (it == doc->end() || it->is_null()) return out;
    if (!it->is_array()) throw badDocument(QStringLiteral("\"items\" is not a list"));
    out.reserve(it->size());
    for (const Json& item : *it) {
        if (!item.is_object()) throw badDocument(QStringLiteral("an item is not an object"));
        out.push_back(std::make_shared<IndexRecord>(IndexRecord::fromJson(item)));
    }
    return out;
}

IndexRecordList parseLegacy(const QByteArray& fileBytes) {
    QByteArray text = fileBytes;
    try {
        const QByteArray decoded = crypto_core::b64d(fileBytes.trimmed());
        QStringDecoder utf8(QStringDecoder::Utf8);
        const QString s = utf8.decode(decoded);
        if (!decoded.isEmpty() && !utf8.hasError()) text = s.toUtf8();
    } catch (const CryptoError&) {
        // not base64: the JSON text itself
    }
    return parseDocument(text);
}

QByteArray encodeDocument(const std::vector<IndexRecord>& records) {
    Json items = Json::array();
    for (const IndexRecord& r : records) items.push_back(r.toJson());
    Json doc = Json::object();
    doc["version"] = 1;
    doc["items"] = std::move(items);
    return json::dump(doc);
}

bool readSealedMarker(const VaultLayout& layout) {
    const Json markers = readMarkers(layout);
    auto it = markers.find(kSealedKey);
    return it != markers.end() && it->is_boolean() && it->get<bool>();
}

void writeSealedMarker(const VaultLayout& layout, qint64 nowMs) {
    Json markers = readMarkers(layout);
    markers[kSealedKey] = true;
    markers[kSealedTsKey] = nowMs;
    enc_io::makePath(layout.keyguardDir);
    enc_io::writeReplacing(layout.migrationsJson, json::dump(markers));
}

}  // namespace index_codec
