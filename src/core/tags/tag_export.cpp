#include "core/tags/tag_export.h"

#include "core/tags/tag_service.h"
#include "foundation/io/atomic_file.h"
#include "utils/errors.h"
#include "utils/input_sanitizer.h"
#include "utils/json.h"

#include <QtCore/QFile>
#include <QtCore/QFileInfo>

namespace tessik::detail_tag_export {

[[noreturn]] void wrongType(const QString& key, const char* expected) {
    throw TypeError(QStringLiteral("\"%1\" must be %2").arg(key, QString::fromLatin1(expected)),
                    QStringLiteral("“%1”的类型不对（应为%2）").arg(key, QString::fromLatin1(expected)));
}

QString textOr(const Json& obj, const char* key, const QString& fallback) {
    auto it = obj.find(key);
    if (it == obj.end() || it->is_null()) return fallback;
    if (!it->is_string()) wrongType(QString::fromLatin1(key), "a text");
    return json::toQ(it->get<std::string>());
}

}  // namespace tessik::detail_tag_export

namespace dte = tessik::detail_tag_export;

TagExportData TagExportData::collect(const TagServiceV2& store, QDateTime now) {
    TagExportData d;
    d.exportedAt = std::move(now);
    for (const TagNodePtr& n : store.graph().nodes()) d.tags << TagNodeExport{n->tagId, n->name, n->parents};
    d.styles = store.tagStyles();
    return d;
}

Json TagExportData::toJson() const {
    Json out = Json::object();
    out["version"] = version;
    out["exported_at"] = json::toStd(tag_export::isoLocal(exportedAt));
    Json tagList = Json::array();
    for (const TagNodeExport& t : tags) {
        Json o = Json::object();
        o["tag_id"] = json::toStd(t.tagId);
        o["name"] = json::toStd(t.name);
        if (!t.parents.isEmpty()) o["parents"] = json::fromStringList(t.parents);
        tagList.push_back(std::move(o));
    }
    out["tags"] = std::move(tagList);
    Json styleMap = Json::object();
    for (const auto& [id, style] : styles) styleMap[json::toStd(id)] = style.toJson();
    out["styles"] = std::move(styleMap);
    return out;
}

TagExportData TagExportData::fromJson(const Json& obj, QDateTime now) {
    if (!obj.is_object()) dte::wrongType(QStringLiteral("(file)"), "an object");
    TagExportData d;
    if (auto v = obj.find("version"); v != obj.end() && !v->is_null()) {
        if (!v->is_number_integer()) dte::wrongType(QStringLiteral("version"), "an integer");
        d.version = v->get<int>();
    }
    d.exportedAt = now;
    if (auto at = obj.find("exported_at"); at != obj.end() && !at->is_null()) {
        if (!at->is_string()) dte::wrongType(QStringLiteral("exported_at"), "a text");
        const QDateTime parsed = QDateTime::fromString(json::toQ(at->get<std::string>()), Qt::ISODateWithMs);
        if (parsed.isValid()) d.exportedAt = parsed;
    }
    if (auto tags = obj.find("tags"); tags != obj.end() && !tags->is_null()) {
        if (!tags->is_array()) dte::wrongType(QStringLiteral("tags"), "an array");
        for (const Json& t : *tags) {
            if (!t.is_object()) dte::wrongType(QStringLiteral("tags[]"), "an object");
            TagNodeExport e;
            e.tagId = dte::textOr(t, "tag_id", QString());
            e.name = dte::textOr(t, "name", QString());
            if (auto p = t.find("parents"); p != t.end() && p->is_array()) {
                for (const Json& id : *p) {
                    if (id.is_string()) e.parents << json::toQ(id.get<std::string>());
                }
            }
            d.tags << e;
        }
    }
    if (auto styles = obj.find("styles"); styles != obj.end() && !styles->is_null()) {
        if (!styles->is_object()) dte::wrongType(QStringLiteral("styles"), "an object");
        for (const auto& [id, style] : styles->items()) {
            if (!style.is_object()) dte::wrongType(QStringLiteral("styles.") + json::toQ(id), "an object");
            d.styles.insert(json::toQ(id), TagStyle::fromJson(style));
        }
    }
    return d;
}

namespace tag_export {

QString isoLocal(const QDateTime& time) {
    const QDateTime local = time.toLocalTime();
    // Milliseconds always; Qt keeps no microseconds, so none are added.
    return local.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
}

QString fileName(const QDate& day) {
    return QStringLiteral("tessik_tags_") + day.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(".json");
}

QByteArray encode(const TagExportData& data) { return json::dumpPretty(data.toJson(), 2); }

TagExportData readFile(const QString& path, QDateTime now) {
    const QFileInfo info(path);
    if (info.exists() && info.size() > kMaxFileBytes) {
        throw IoError(QStringLiteral("The file is larger than 16 MiB"), QStringLiteral("文件大于 16 MiB"));
    }
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        throw IoError(QStringLiteral("Cannot read %1: %2").arg(path, f.errorString()),
                      QStringLiteral("无法读取 %1：%2").arg(path, f.errorString()));
    }
    // Read no further than the limit, whatever the size said.
    return decode(f.read(kMaxFileBytes + 1), std::move(now));
}

TagExportData decode(const QByteArray& bytes, QDateTime now) {
    if (bytes.size() > kMaxFileBytes) {
        throw IoError(QStringLiteral("The file is larger than 16 MiB"), QStringLiteral("文件大于 16 MiB"));
    }
    const std::optional<Json> parsed = json::parse(bytes);
    if (!parsed) throw TypeError(QStringLiteral("The file is not JSON"), QStringLiteral("文件不是 JSON"));
    if (!parsed->is_object()) throw TypeError(QStringLiteral("The file holds no JSON object"), QStringLiteral("文件中没有 JSON 对象"));
    return TagExportData::fromJson(*parsed, std::move(now));
}

void writeFile(const QString& path, const QByteArray& bytes) { atomic_file::replaceFile(path, bytes); }

QCoro::Task<TagImportResult> importData(TagServiceV2& store, TagExportData data, qint64 nowMs) {
    TagImportResult r;
    TagGraph& g = store.graph();
    int entry = 0;
    for (const TagNodeExport& t : data.tags) {
        ++entry;
        if (t.tagId.isEmpty()) {
            r.errors << QStringLiteral("Tag (entry %1): \"tag_id\" is empty, skipped").arg(entry);
            continue;
        }
        if (g.getNode(t.tagId)) {
            ++r.skipped;
            continue;
        }
        try {
            // In first without parents, then each parent that closes no cycle.
            TagNode node(t.tagId, InputSanitizer::sanitizeTagName(t.name));
            node.createdAt = nowMs;
            g.addTag(node);
            for (const QString& p : t.parents) {
                if (node.parents.contains(p)) continue;
                if (g.wouldCreateCycle(t.tagId, p).hasCycle) {
                    r.errors << QStringLiteral("Tag %1: parent \"%2\" would close a cycle, dropped").arg(t.tagId, p);
                    continue;
                }
                node.parents << p;
                g.addTag(node);
            }
            ++r.added;
        } catch (const std::exception& e) {
            r.errors << QStringLiteral("Tag %1: %2").arg(t.tagId, QString::fromUtf8(e.what()));
        }
    }
    for (const auto& [id, style] : data.styles) {
        try {
            auto setting = store.setStyle(id, style);
            co_await std::move(setting);
            ++r.styles;
        } catch (const std::exception& e) {
            r.errors << QStringLiteral("Style %1: %2").arg(id, QString::fromUtf8(e.what()));
        }
    }
    auto saving = store.saveStyles();
    co_await std::move(saving);
    co_return r;
}

}  // namespace tag_export
