#include "config/app_config.h"

#include "utils/bilingual.h"

#include <QtCore/QStringList>

// In build_stamp.cpp, the one file a new build number or date compiles again.
extern const char* const kTessikBuildNumber;
extern const char* const kTessikBuildDate;

namespace {

struct Values {
    QString version = QStringLiteral("0.0.0");
    QString buildNumber = QStringLiteral("0");
    QString stage = QStringLiteral("Release");
};

Values& values() {
    static Values v;
    return v;
}

}  // namespace

QString AppConfig::version() { return values().version; }
QString AppConfig::buildNumber() { return values().buildNumber; }
QString AppConfig::stage() { return values().stage; }

void AppConfig::init() {
    Values& v = values();
    v.version = QStringLiteral(TESSIK_VERSION);
    v.buildNumber = QString::fromUtf8(kTessikBuildNumber);
    if (auto stage = stageFromVersion(v.version)) v.stage = *stage;
}

std::optional<QString> AppConfig::stageFromVersion(const QString& version) {
    if (!version.contains(QLatin1Char('-'))) return std::nullopt;
    QString label = version.split(QLatin1Char('-')).value(1);
    const qsizetype plus = label.indexOf(QLatin1Char('+'));
    if (plus >= 0) label.truncate(plus);
    if (label.isEmpty()) return QStringLiteral("Release");
    return label.left(1).toUpper() + label.mid(1);
}

QString AppConfig::displayVersion() {
    return version() + QStringLiteral(" (Stage: ") + stage() + QStringLiteral(", Build ") + buildNumber() +
           QLatin1Char(')');
}

QDateTime AppConfig::buildDateTime() {
    static const QDateTime built = [] {
        const QDate date = QDate::fromString(QString::fromUtf8(kTessikBuildDate), Qt::ISODate);
        return date.isValid() ? date.startOfDay() : QDateTime::currentDateTime();
    }();
    return built;
}

QString AppConfig::buildDate() {
    const QDate d = buildDateTime().date();
    return QStringLiteral("%1-%2-%3")
        .arg(d.year())
        .arg(d.month(), 2, 10, QLatin1Char('0'))
        .arg(d.day(), 2, 10, QLatin1Char('0'));
}

QString AppConfig::buildDatePrefix() {
    return bilingual(QStringLiteral("Build Date:"), QStringLiteral("编译日期:"));
}

QString AppConfig::legalese() {
    return QStringLiteral("© %1 Tessik Notes. All rights reserved.").arg(buildDateTime().date().year());
}
