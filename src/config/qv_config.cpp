#include "config/qv_config.h"

#include "utils/bilingual.h"

QString QVConfig::defaultFont() { return bilingual(QStringLiteral("System Default"), QStringLiteral("系统默认")); }

bool QVConfig::isDefaultFont(const QString& family) {
    return family.isEmpty() || family == QLatin1String("System Default") || family == QStringLiteral("系统默认");
}
