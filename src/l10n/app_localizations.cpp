#include "l10n/app_localizations.h"

#include "utils/errors.h"

#include <QtCore/QHash>

namespace {

using Getter = QString (AppLocalizations::*)() const;

struct KeyTable {
    QStringList keys;
    QHash<QString, Getter> getters;
};

const KeyTable& keyTable() {
    static const KeyTable table = [] {
        KeyTable t;
#define TESSIK_L10N_ENTRY(key)                                \
    t.keys.append(QStringLiteral(#key));                      \
    t.getters.insert(QStringLiteral(#key), &AppLocalizations::key);
        TESSIK_L10N_KEYS(TESSIK_L10N_ENTRY)
#undef TESSIK_L10N_ENTRY
        return t;
    }();
    return table;
}

}  // namespace

const QStringList& AppLocalizations::keys() { return keyTable().keys; }

std::optional<QString> AppLocalizations::text(QStringView key) const {
    const auto& getters = keyTable().getters;
    const auto it = getters.constFind(key.toString());
    if (it == getters.cend()) return std::nullopt;
    return (this->*(it.value()))();
}

std::shared_ptr<const AppLocalizations> lookupAppLocalizations(const AppLocale& locale) {
    const QString language = canonicalLanguageCode(locale.languageCode);
    if (language == QLatin1String("en")) return std::make_shared<const AppLocalizationsEn>();
    if (language == QLatin1String("zh")) return std::make_shared<const AppLocalizationsZh>();
    throw ArgumentError(
        QStringLiteral("Unsupported locale \"%1\": the interface is available in en and zh only.").arg(locale.name()),
        QStringLiteral("不支持的语言区域“%1”：界面仅提供 en 和 zh。").arg(locale.name()));
}

bool AppLocalizationsDelegate::isSupported(const AppLocale& locale) {
    const QString language = canonicalLanguageCode(locale.languageCode);
    return language == QLatin1String("en") || language == QLatin1String("zh");
}

std::shared_ptr<const AppLocalizations> AppLocalizationsDelegate::load(const AppLocale& locale) {
    return lookupAppLocalizations(locale);
}
