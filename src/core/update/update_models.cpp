#include "core/update/update_models.h"

#include "core/distribution_channel/distribution_channel.h"
#include "utils/errors.h"

#include <cmath>

namespace tessik::detail_update_models {
TypeError feedTypeError(const char* key) {
    return TypeError(QStringLiteral("The release feed's \"%1\" has the wrong type").arg(QLatin1String(key)),
                     QStringLiteral("更新源中的“%1”类型不正确").arg(QLatin1String(key)));
}
}  // namespace tessik::detail_update_models

UpdateInfo UpdateInfo::fromJson(const Json& feed) {
    namespace d = tessik::detail_update_models;
    if (!feed.is_object()) {
        throw TypeError(QStringLiteral("The release feed is not an object"), QStringLiteral("更新源不是对象"));
    }
    UpdateInfo info;
    if (auto it = feed.find("version"); it != feed.end() && !it->is_null()) {
        if (!it->is_string()) throw d::feedTypeError("version");
        info.version = QString::fromStdString(it->get<std::string>());
    }
    if (auto it = feed.find("build"); it != feed.end() && !it->is_null()) {
        if (!it->is_number()) throw d::feedTypeError("build");
        info.build = it->is_number_float() ? qint64(std::trunc(it->get<double>())) : it->get<qint64>();
    }
    if (auto it = feed.find("release_date"); it != feed.end() && !it->is_null() && !it->is_string()) {
        throw d::feedTypeError("release_date");
    }
    if (auto it = feed.find("release_notes"); it != feed.end() && !it->is_null()) {
        if (!it->is_object()) throw d::feedTypeError("release_notes");
        for (const auto& [lang, text] : it->items()) {
            if (!text.is_string()) throw d::feedTypeError("release_notes");
        }
    }
    if (auto it = feed.find("downloads"); it != feed.end() && !it->is_null()) {
        if (!it->is_object()) throw d::feedTypeError("downloads");
        for (const auto& [platform, link] : it->items()) {
            if (!link.is_string()) throw d::feedTypeError("downloads");
            info.downloads.insert(QString::fromStdString(platform), QString::fromStdString(link.get<std::string>()));
        }
    }
    return info;
}

QString UpdateInfo::downloadUrl() const { return downloadUrlFor(update_models::platformKey()); }

QString UpdateInfo::downloadUrlFor(const QString& platformKey) const {
    if (const QString* link = downloads.find(platformKey)) return *link;
    if (!downloads.isEmpty()) return downloads.begin()->second;
    return distribution::downloadPageUrl();
}

QString update_models::platformKey() { return QStringLiteral("linux"); }
