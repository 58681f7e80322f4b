#include "core/sync/sync_index.h"

#include "utils/json_read.h"

#include <QtCore/QDateTime>
#include <QtCore/QDebug>

#include <charconv>
#include <cmath>
#include <limits>

namespace tessik::detail_sync_index {

TypeError wrongType(const char* key) {
    return TypeError(QStringLiteral("Sync index entry: \"%1\" has the wrong type").arg(QLatin1String(key)),
                     QStringLiteral("同步索引条目：\"%1\" 类型错误").arg(QLatin1String(key)),
                     QStringLiteral("sync_index_type"));
}

// A number as a 64-bit integer, a real truncated toward zero; values beyond
// the range have no integer and read as 0.
qint64 integerOf(const Json& v) {
    if (v.is_number_unsigned()) {
        const auto u = v.get<std::uint64_t>();
        return u > std::uint64_t(std::numeric_limits<qint64>::max()) ? 0 : qint64(u);
    }
    if (v.is_number_integer()) return v.get<qint64>();
    const double d = v.get<double>();
    if (!std::isfinite(d) || !(d > -9223372036854775808.0 && d < 9223372036854775808.0)) return 0;
    return static_cast<qint64>(d);
}

qint64 readInt(const Json& obj, const char* key) {
    auto it = obj.find(key);
    if (it == obj.end() || it->is_null()) return 0;
    if (!it->is_number()) throw wrongType(key);
    return integerOf(*it);
}

// A JSON string as the compact dump writes it: UTF-8 as it is, the quote,
// the backslash and control characters escaped.
void appendString(QByteArray& out, const QString& text) {
    // Index paths and hashes are nearly always plain ASCII: copied straight
    // in, without a UTF-8 copy or a check per appended byte.
    const qsizetype n = text.size();
    const char16_t* chars = reinterpret_cast<const char16_t*>(text.constData());
    bool plain = true;
    for (qsizetype i = 0; i < n && plain; ++i) {
        const char16_t c = chars[i];
        plain = c >= 0x20 && c < 0x80 && c != u'"' && c != u'\\';
    }
    if (plain) {
        const qsizetype at = out.size();
        out.resize(at + n + 2);
        char* p = out.data() + at;
        *p++ = '"';
        for (qsizetype i = 0; i < n; ++i) *p++ = char(chars[i]);
        *p = '"';
        return;
    }
    static const char kHex[] = "0123456789abcdef";
    const QByteArray utf8 = text.toUtf8();
    out += '"';
    for (const char c : utf8) {
        const auto u = static_cast<unsigned char>(c);
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (u < 0x20) {
                out += "\\u00";
                out += kHex[u >> 4];
                out += kHex[u & 0xf];
            } else {
                out += c;
            }
        }
    }
    out += '"';
}

void appendNumber(QByteArray& out, qint64 value) {
    char buffer[24];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
    out.append(buffer, end - buffer);
}

// The document up to its closing stamp. Written straight from the entries:
// building it as a JSON value first cost more than the rest of the write.
QByteArray body(const IdxMap& entries) {
    QByteArray out;
    out.reserve(qsizetype(entries.size()) * 140 + 128);
    out += R"({"version":3,"capabilities":["hash"],"files":{)";
    bool first = true;
    for (const auto& [path, idx] : entries) {
        if (!first) out += ',';
        first = false;
        appendString(out, path);
        out += R"(:{"ts":)";
        appendNumber(out, idx.ts);
        out += R"(,"size":)";
        appendNumber(out, idx.size);
        if (idx.hash) {
            out += R"(,"hash":)";
            appendString(out, *idx.hash);
        }
        if (idx.deleted) out += R"(,"deleted":true)";
        out += '}';
    }
    out += "},";
    return out;
}

void closeWithStamp(QByteArray& out, const char* stampKey, const QString& stamp) {
    out += '"';
    out += stampKey;
    out += "\":";
    appendString(out, stamp);
    out += '}';
}

QByteArray document(const IdxMap& entries, const char* stampKey, const QString& stamp) {
    QByteArray out = body(entries);
    closeWithStamp(out, stampKey, stamp);
    return out;
}

}  // namespace tessik::detail_sync_index

Json Idx::toJson() const {
    Json j = Json::object();
    j["ts"] = ts;
    j["size"] = size;
    if (hash) j["hash"] = json::toStd(*hash);
    if (deleted) j["deleted"] = true;
    return j;
}

Idx Idx::fromDyn(const Json& value) {
    namespace d = tessik::detail_sync_index;
    Idx out;
    if (!value.is_object()) return out;
    out.ts = d::readInt(value, "ts");
    out.size = d::readInt(value, "size");
    if (auto it = value.find("hash"); it != value.end() && !it->is_null()) {
        if (!it->is_string()) throw d::wrongType("hash");
        out.hash = json::toQ(it->get<std::string>());
    }
    if (auto it = value.find("deleted"); it != value.end()) out.deleted = it->is_boolean() && it->get<bool>();
    return out;
}

namespace sync_paths {

bool isReserved(const QString& path) {
    return path.startsWith(QLatin1String(".sync/")) || path.startsWith(QLatin1String(".keyguard/")) ||
           path == QLatin1String("vault.meta.json") || path == QLatin1String("mk.json") ||
           path == QLatin1String("index.json.enc") || path == QLatin1String("index.json") ||
           path == QLatin1String("vault_meta.enc");
}

bool isSafeRelative(const QString& path) {
    if (path.isEmpty() || path.startsWith(QLatin1Char('/'))) return false;
    for (const QChar c : path) {
        if (c == QLatin1Char('\\') || c.unicode() < 0x20 || c.unicode() == 0x7f) return false;
    }
    // Walked in place: every index entry passes here on each read.
    const QStringView all(path);
    qsizetype from = 0;
    for (;;) {
        const qsizetype slash = all.indexOf(QLatin1Char('/'), from);
        const QStringView segment = all.mid(from, (slash < 0 ? all.size() : slash) - from);
        if (segment.isEmpty() || segment == QLatin1String(".") || segment == QLatin1String("..")) return false;
        if (slash < 0) return true;
        from = slash + 1;
    }
}

bool isNoteFile(const QString& path) {
    return path.startsWith(QLatin1String("notes/")) && !path.startsWith(QLatin1String("notes/attachments/"));
}

bool isAttachment(const QString& path) { return path.startsWith(QLatin1String("notes/attachments/")); }

QString fileNameOf(const QString& path) {
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? path : path.mid(slash + 1);
}

QString noteIdOf(const QString& path) {
    QString name = fileNameOf(path);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot >= 0) name.truncate(dot);
    if (name.endsWith(QLatin1String(".json"))) name.chop(5);
    else if (name.endsWith(QLatin1String(".md"))) name.chop(3);
    return name;
}

}  // namespace sync_paths

namespace sync_index {

QString utcStamp(qint64 ms) {
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC).toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")) +
           QLatin1Char('Z');
}

QString localStamp(qint64 ms) {
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::LocalTime).toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
}

QByteArray remoteDocument(const IdxMap& entries, qint64 nowMs) {
    return tessik::detail_sync_index::document(entries, "updatedAt", utcStamp(nowMs));
}

QByteArray baseDocument(const IdxMap& entries, qint64 nowMs) {
    return tessik::detail_sync_index::document(entries, "savedAt", localStamp(nowMs));
}

Documents documents(const IdxMap& entries, qint64 nowMs) {
    namespace d = tessik::detail_sync_index;
    Documents out;
    out.remote = d::body(entries);
    // A copy of the bytes costs far less than writing the entries out again.
    out.base.reserve(out.remote.size() + 48);
    out.base.append(out.remote.constData(), out.remote.size());
    d::closeWithStamp(out.remote, "updatedAt", utcStamp(nowMs));
    d::closeWithStamp(out.base, "savedAt", localStamp(nowMs));
    return out;
}

IdxMap readFiles(const Json& files, const std::function<void(const QString&)>& log) {
    IdxMap out;
    if (files.is_null()) return out;
    if (!files.is_object()) throw tessik::detail_sync_index::wrongType("files");
    out.reserve(qsizetype(files.size()));
    for (auto it = files.begin(); it != files.end(); ++it) {
        const QString path = json::toQ(it.key());
        if (!sync_paths::isSafeRelative(path)) {
            if (log) log(QStringLiteral("[Sync] Index entry dropped, path leaves the vault: %1").arg(path.left(200)));
            continue;
        }
        if (sync_paths::isReserved(path)) continue;
        out.insert(path, Idx::fromDyn(it.value()));
    }
    return out;
}

}  // namespace sync_index
