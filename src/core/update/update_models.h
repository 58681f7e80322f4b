#pragma once
// One entry of the release feed.
#include "utils/json.h"
#include "utils/ordered_map.h"

#include <QtCore/QString>

struct UpdateInfo {
    QString version;
    qint64 build = 0;
    // Platform key -> download link, in the feed's order.
    OrderedMap<QString, QString> downloads;

    // The decoded feed. A top level that is not an object, or a key of the
    // wrong type ("release_date", "release_notes" are type-tested too),
    // throws TypeError; the build's fraction is cut toward zero.
    static UpdateInfo fromJson(const Json& feed);
    // This platform's link, else the first one, else the download page.
    QString downloadUrl() const;
    QString downloadUrlFor(const QString& platformKey) const;
};

namespace update_models {
// "linux" for this build.
QString platformKey();
}  // namespace update_models
