#include "ui/user_guide_page/user_guide_content.h"

#include "config/app_config.h"
#include "utils/bilingual.h"

#include <algorithm>

namespace tessik::detail_user_guide_content {

QVariantMap blockModel(const GuideBlock& b) {
    QVariantList grid;
    for (const GuideInfoItem& i : b.grid) {
        grid << QVariantMap{{QStringLiteral("icon"), i.icon},
                            {QStringLiteral("title"), i.title},
                            {QStringLiteral("description"), i.description},
                            {QStringLiteral("color"), i.color}};
    }
    return {{QStringLiteral("kind"), b.kind},   {QStringLiteral("icon"), b.icon},
            {QStringLiteral("title"), b.title}, {QStringLiteral("text"), b.text},
            {QStringLiteral("example"), b.example}, {QStringLiteral("items"), b.items},
            {QStringLiteral("grid"), grid},     {QStringLiteral("size"), b.size}};
}

}  // namespace tessik::detail_user_guide_content

UserGuideContentState::UserGuideContentState(QObject* parent) : QObject(parent) { resolve(); }

void UserGuideContentState::setLocale(const QString& locale) { setLocale(std::optional<QString>(locale)); }

void UserGuideContentState::setLocale(std::optional<QString> locale) {
    locale_ = std::move(locale);
    resolve();
}

void UserGuideContentState::setStandalone(bool on) {
    if (on == standalone_) return;
    standalone_ = on;
    Q_EMIT layoutChanged();
}

QString UserGuideContentState::resolveLanguage(const std::optional<QString>& locale, bool surroundingChinese) {
    if (!locale || *locale == QLatin1String("system")) return surroundingChinese ? QStringLiteral("zh") : QStringLiteral("en");
    return locale->startsWith(QLatin1String("zh")) ? QStringLiteral("zh") : QStringLiteral("en");
}

void UserGuideContentState::resolve() {
    const QString next = resolveLanguage(locale_, interfaceIsChinese());
    if (next == language_) return;
    language_ = next;
    Q_EMIT languageChanged();
    Q_EMIT navChanged();
}

QVariantList UserGuideContentState::sectionsModel() const {
    QVariantList out;
    for (const GuideSection& s : user_guide::sections(language_ == u"zh")) {
        QVariantList blocks;
        for (const GuideBlock& b : s.blocks) blocks << tessik::detail_user_guide_content::blockModel(b);
        out << QVariantMap{{QStringLiteral("id"), s.id},
                           {QStringLiteral("icon"), s.icon},
                           {QStringLiteral("title"), s.title},
                           {QStringLiteral("subtitle"), s.subtitle},
                           {QStringLiteral("blocks"), blocks}};
    }
    return out;
}

QStringList UserGuideContentState::filteredIds() const {
    QStringList out;
    for (const GuideSection& s : user_guide::sections(language_ == u"zh")) {
        if (s.matchesQuery(searchQuery_)) out << s.id;
    }
    return out;
}

QVariantList UserGuideContentState::navSections() const { return sectionsMatching(searchQuery_); }

QVariantList UserGuideContentState::sectionsMatching(const QString& query) const {
    const QString q = query.trimmed();
    QVariantList out;
    for (const GuideSection& s : user_guide::sections(language_ == u"zh")) {
        if (!s.matchesQuery(q)) continue;
        out << QVariantMap{{QStringLiteral("id"), s.id}, {QStringLiteral("icon"), s.icon}, {QStringLiteral("title"), s.title}};
    }
    return out;
}

void UserGuideContentState::setSearchQuery(const QString& text) {
    const QString trimmed = text.trimmed();
    if (trimmed == searchQuery_) return;
    searchQuery_ = trimmed;
    Q_EMIT navChanged();
}

QString UserGuideContentState::versionText() const {
    return QStringLiteral("Tessik Notes · Version ") + AppConfig::version();
}

void UserGuideContentState::setActive(const QString& id) {
    if (id == active_) return;
    active_ = id;
    Q_EMIT activeSectionChanged();
}

double UserGuideContentState::beginScrollTo(const QString& id, double cardTop, double maxExtent) {
    if (!user_guide::sectionIds().contains(id)) return -1;
    programmatic_ = true;
    setActive(id);
    if (cardTop < 0) {
        programmatic_ = false;
        return -1;
    }
    return std::clamp(cardTop - 16, 0.0, std::max(0.0, maxExtent));
}

QString UserGuideContentState::spySection(const QList<std::optional<double>>& cardTops, double offset, double maxExtent) {
    if (offset >= maxExtent - kEndSlack) return user_guide::sectionIds().last();
    QString candidate;
    const QStringList& ids = user_guide::sectionIds();
    for (qsizetype i = 0; i < ids.size() && i < cardTops.size(); ++i) {
        if (cardTops.at(i) && *cardTops.at(i) <= kSpyLine) candidate = ids.at(i);
    }
    return candidate.isEmpty() ? ids.first() : candidate;
}

void UserGuideContentState::onScroll(const QVariantList& cardTops, double offset, double maxExtent) {
    if (programmatic_) return;
    QList<std::optional<double>> tops;
    for (const QVariant& v : cardTops) tops << (v.isValid() && !v.isNull() ? std::optional<double>(v.toDouble()) : std::nullopt);
    setActive(spySection(tops, offset, maxExtent));
}
