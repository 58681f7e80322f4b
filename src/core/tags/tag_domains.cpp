#include "core/tags/tag_domains.h"

#include "core/tags/tag_json.h"

#include <QtCore/QDateTime>
#include <QtCore/QDebug>

#include <algorithm>
#include <cstdlib>

namespace tessik::detail_tag_domains {

const char* const kSourceNames[] = {"ai", "rule", "user"};

const QRgb kDomainPalette[][2] = {
    {0xFF2563EB, 0xFF60A5FA}, {0xFF7C3AED, 0xFFA78BFA}, {0xFFDB2777, 0xFFF472B6}, {0xFF059669, 0xFF34D399},
    {0xFFD97706, 0xFFFBBF24}, {0xFF0D9488, 0xFF2DD4BF}, {0xFFDC2626, 0xFFEF4444}, {0xFF4F46E5, 0xFF818CF8},
    {0xFF0284C7, 0xFF38BDF8}, {0xFFCA8A04, 0xFFFDE047}, {0xFF9333EA, 0xFFC084FC}, {0xFF16A34A, 0xFF4ADE80},
    {0xFFE11D48, 0xFFFB7185}, {0xFF0891B2, 0xFF22D3EE}, {0xFFEA580C, 0xFFFB923C},
};

struct IconKey {
    const char* key;
    const char* icon;
};
const IconKey kDomainIcons[] = {
    {"code", "code"},
    {"work", "work_outline"},
    {"school", "school_outlined"},
    {"science", "science_outlined"},
    {"brush", "brush_outlined"},
    {"book", "menu_book_outlined"},
    {"fitness", "fitness_center"},
    {"health", "favorite_border"},
    {"money", "account_balance_wallet_outlined"},
    {"travel", "flight_outlined"},
    {"people", "people_outline"},
    {"home", "home_outlined"},
    {"music", "music_note_outlined"},
    {"photo", "photo_camera_outlined"},
    {"food", "restaurant_outlined"},
    {"sports", "sports_outlined"},
    {"build", "build_outlined"},
    {"settings", "settings_outlined"},
    {"star", "star_outline"},
    {"flag", "flag_outlined"},
    {"folder", "folder_outlined"},
    {"cloud", "cloud_outlined"},
    {"device", "devices_outlined"},
    {"analytics", "analytics_outlined"},
    {"psychology", "psychology_outlined"},
    {"language", "language"},
    {"inventory", "inventory_2_outlined"},
    {"article", "article_outlined"},
    {"chat", "chat_outlined"},
    {"movie", "movie_outlined"},
    {"gaming", "sports_esports_outlined"},
    {"shopping", "shopping_bag_outlined"},
    {"calendar", "calendar_today_outlined"},
    {"task", "task_alt_outlined"},
    {"bug", "bug_report_outlined"},
    {"lightbulb", "lightbulb_outline"},
    {"label", "label_outline"},
};

std::optional<quint32> readColor(const Json& obj, const char* key) {
    const auto v = tag_json::optInteger(obj, key);
    if (!v) return std::nullopt;
    return static_cast<quint32>(*v);
}

}  // namespace tessik::detail_tag_domains

QString enumName(DomainSource s) {
    return QLatin1String(tessik::detail_tag_domains::kSourceNames[static_cast<int>(s)]);
}
QString describe(DomainSource s) { return QStringLiteral("DomainSource.") + enumName(s); }

ColorPair TagDomain::paletteAt(int index) {
    const auto& p = tessik::detail_tag_domains::kDomainPalette[((index % 15) + 15) % 15];
    return {QColor::fromRgba(p[0]), QColor::fromRgba(p[1])};
}

quint32 TagDomain::idHash(const QString& id) {
    quint32 h = 2166136261u;
    for (const QChar ch : id) {
        h ^= ch.unicode();
        h *= 16777619u;
    }
    return h;
}

QColor TagDomain::resolveColor(Brightness brightness) const {
    const std::optional<quint32>& stored = brightness == Brightness::dark ? colorDark : colorLight;
    if (stored) return QColor::fromRgba(*stored);
    const ColorPair pair = paletteAt(static_cast<int>(idHash(id) % 15));
    return brightness == Brightness::dark ? pair.dark : pair.light;
}

QString TagDomain::resolveIcon() const {
    if (iconName) {
        for (const auto& k : tessik::detail_tag_domains::kDomainIcons) {
            if (*iconName == QLatin1String(k.key)) return QLatin1String(k.icon);
        }
    }
    return QStringLiteral("label_outline");
}

Json TagDomain::toJson() const {
    Json j = Json::object();
    j["id"] = tag_json::str(id);
    j["label"] = tag_json::str(label);
    j["labelEn"] = tag_json::str(labelEn);
    j["iconName"] = iconName ? tag_json::str(*iconName) : Json(nullptr);
    j["colorLight"] = colorLight ? Json(*colorLight) : Json(nullptr);
    j["colorDark"] = colorDark ? Json(*colorDark) : Json(nullptr);
    j["tagIds"] = json::fromStringList(tagIds);
    j["source"] = tag_json::str(enumName(source));
    j["confidence"] = confidence;
    j["sortOrder"] = sortOrder;
    return j;
}

TagDomain TagDomain::fromJson(const Json& obj) {
    TagDomain d;
    d.id = tag_json::string(obj, "id");
    d.label = tag_json::string(obj, "label");
    d.labelEn = tag_json::string(obj, "labelEn");
    d.iconName = tag_json::optString(obj, "iconName");
    d.colorLight = tessik::detail_tag_domains::readColor(obj, "colorLight");
    d.colorDark = tessik::detail_tag_domains::readColor(obj, "colorDark");
    if (const Json* ids = tag_json::optArray(obj, "tagIds")) {
        for (const auto& v : *ids) {
            if (!v.is_string()) tag_json::typeError("tagIds", "a list of strings");
            d.tagIds.append(tag_json::qstr(v.get<std::string>()));
        }
    }
    if (const auto s = tag_json::optString(obj, "source")) {
        for (int i = 0; i < 3; ++i) {
            if (*s == QLatin1String(tessik::detail_tag_domains::kSourceNames[i])) {
                d.source = static_cast<DomainSource>(i);
            }
        }
    }
    d.confidence = tag_json::optReal(obj, "confidence").value_or(0.8);
    d.sortOrder = tag_json::optTruncated(obj, "sortOrder").value_or(999);
    return d;
}

// ---------------------------------------------------------------- service

TagDomainService& TagDomainService::instance() {
    static TagDomainService service;
    return service;
}

void TagDomainService::clear() {
    ++generation_;
    domains_.clear();
    writer_ = nullptr;
    reader_ = nullptr;
}

void TagDomainService::sortDomains() {
    std::stable_sort(domains_.begin(), domains_.end(),
                     [](const TagDomain& a, const TagDomain& b) { return a.sortOrder < b.sortOrder; });
}

QCoro::Task<void> TagDomainService::loadForVault(TagFileWriter writer, TagFileReader reader, TagFileSetAside setAside) {
    const quint64 generation = ++generation_;
    writer_ = std::move(writer);
    reader_ = std::move(reader);
    domains_.clear();
    if (!reader_) co_return;
    TagFileReader read = reader_;
    std::optional<QByteArray> text;
    try {
        auto reading = read(QStringLiteral("tag_domains"));
        text = co_await std::move(reading);
        if (generation != generation_ || !text) co_return;
        const std::optional<Json> parsed = json::parse(*text);
        if (!parsed || !parsed->is_object()) tag_json::typeError("tag_domains", "a JSON object");
        const qint64 version = tag_json::optTruncated(*parsed, "version").value_or(1);
        QList<TagDomain> loaded;
        if (version >= 1) {
            if (const Json* list = tag_json::optArray(*parsed, "domains")) {
                for (const auto& v : *list) {
                    if (v.is_object()) loaded.append(TagDomain::fromJson(v));
                }
            }
        }
        domains_ = loaded;
        sortDomains();
    } catch (const std::exception& e) {
        qDebug().noquote() << "[TagDomainService] Load error:" << e.what();
        if (generation != generation_) co_return;
        domains_.clear();
        // The next save would replace what could not be read: keep a copy first.
        if (setAside && text && !text->isEmpty()) setAside(QStringLiteral("tag_domains"), *text);
    }
}

QCoro::Task<void> TagDomainService::setDomains(QList<TagDomain> domains) {
    domains_ = std::move(domains);
    sortDomains();
    if (!writer_) co_return;
    Json root = Json::object();
    root["version"] = 1;
    Json list = Json::array();
    for (const TagDomain& d : domains_) list.push_back(d.toJson());
    root["domains"] = std::move(list);
    root["lastClassifiedAt"] =
        tag_json::str(QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")));
    TagFileWriter write = writer_;
    try {
        auto writing = write(QStringLiteral("tag_domains"), json::dump(root));
        co_await std::move(writing);
    } catch (const std::exception& e) {
        qDebug().noquote() << "[TagDomainService] Save error:" << e.what();
        throw;
    }
}

QSet<QString> TagDomainService::uncategorizedTags(const QStringList& tagIds) const {
    QSet<QString> grouped;
    for (const TagDomain& d : domains_) {
        for (const QString& id : d.tagIds) grouped.insert(id);
    }
    QSet<QString> out;
    for (const QString& id : tagIds) {
        if (!grouped.contains(id)) out.insert(id);
    }
    return out;
}
