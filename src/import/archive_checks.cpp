#include "import/archive_checks.h"

#include "core/backup/backup_restore.h"
#include "utils/bilingual.h"

namespace archive_checks {

QString normalizedName(const QString& name, Names names) {
    if (names == Names::slashOnly) return name;
    QString n = name;
    n.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return n;
}

std::optional<QString> refusal(const QList<zip_archive::EntryInfo>& entries, Names names) {
    if (entries.size() > kMaxEntries) {
        return bilingual(QStringLiteral("The archive holds more than 100,000 entries and was not imported"),
                         QStringLiteral("压缩包超过 100,000 个条目，未导入"));
    }
    std::uint64_t total = 0;
    for (const zip_archive::EntryInfo& e : entries) {
        if (e.isSymlink) {
            return bilingual(QStringLiteral("The archive holds a link (%1) and was not imported").arg(e.name),
                             QStringLiteral("压缩包含有链接（%1），未导入").arg(e.name));
        }
        if (!backup_restore::safeEntryParts(normalizedName(e.name, names))) {
            return bilingual(QStringLiteral("The archive holds an unsafe name (%1) and was not imported").arg(e.name),
                             QStringLiteral("压缩包含有不安全的名称（%1），未导入").arg(e.name));
        }
        total += e.size;
        if (total > kMaxUnpackedBytes) {
            return bilingual(QStringLiteral("The archive unpacks to more than 4 GiB and was not imported"),
                             QStringLiteral("压缩包解压后超过 4 GiB，未导入"));
        }
    }
    return std::nullopt;
}

}  // namespace archive_checks
