#include "core/tags/tag_merge.h"

#include "utils/ordered_map.h"

#include <QtCore/QRegularExpression>

namespace tag_merge {

QString duplicateKey(const QString& id) {
    static const QRegularExpression separators(QStringLiteral("[_\\-\\s\\.\u00B7]"));
    QString key = id.trimmed().toLower();
    key.remove(separators);
    return key;
}

QList<QStringList> duplicateGroups(const QStringList& ids) {
    OrderedMap<QString, QStringList> byKey;
    for (const QString& id : ids) {
        const QString key = duplicateKey(id);
        QStringList members = byKey.value(key);
        members << id;
        byKey.insert(key, members);
    }
    QList<QStringList> out;
    for (const auto& [key, members] : byKey) {
        if (members.size() >= 2) out << members;
    }
    return out;
}

std::optional<QStringList> mergedTags(QStringList tags, const QStringList& sources, const QString& target) {
    bool changed = false;
    for (const QString& s : sources) {
        const qsizetype at = tags.indexOf(s);
        if (at < 0) continue;
        tags.removeAt(at);
        changed = true;
    }
    if (!changed) return std::nullopt;
    if (!tags.contains(target)) tags << target;
    return tags;
}

}  // namespace tag_merge
