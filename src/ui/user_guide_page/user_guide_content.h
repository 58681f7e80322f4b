#pragma once
// The user guide page's state: the language it shows, the section list and
// its search, and which section the navigation highlights while the page
// scrolls (the scroll-spy) or scrolls to a chosen one.
#include "ui/user_guide_page/user_guide_sections.h"

#include <QtCore/QObject>
#include <QtCore/QVariantList>
#include <QtQml/qqml.h>

#include <optional>

class UserGuideContentState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // None (unset) or "system" follows the interface language.
    Q_PROPERTY(QString locale READ locale WRITE setLocale NOTIFY languageChanged)
    Q_PROPERTY(bool standalone READ standalone WRITE setStandalone NOTIFY layoutChanged)
    Q_PROPERTY(QString language READ language NOTIFY languageChanged)
    // [{id, icon, title, subtitle, blocks: [...]}] in page order.
    Q_PROPERTY(QVariantList sections READ sectionsModel NOTIFY languageChanged)
    // The navigation's rows: {id, icon, title} of the sections that match.
    Q_PROPERTY(QVariantList navSections READ navSections NOTIFY navChanged)
    Q_PROPERTY(QString searchQuery READ searchQuery WRITE setSearchQuery NOTIFY navChanged)
    Q_PROPERTY(QString activeSection READ activeSection NOTIFY activeSectionChanged)
    Q_PROPERTY(QString versionText READ versionText CONSTANT)

public:
    static constexpr double kSpyLine = 200;
    static constexpr double kEndSlack = 80;
    static constexpr double kWideFrom = 900;

    explicit UserGuideContentState(QObject* parent = nullptr);

    QString locale() const { return locale_.value_or(QString()); }
    void setLocale(const QString& locale);
    void setLocale(std::optional<QString> locale);
    bool standalone() const { return standalone_; }
    void setStandalone(bool on);
    QString language() const { return language_; }
    QVariantList sectionsModel() const;
    QVariantList navSections() const;
    QString searchQuery() const { return searchQuery_; }
    // Trimmed before it is kept.
    void setSearchQuery(const QString& text);
    QString activeSection() const { return active_; }
    QString versionText() const;
    // The contents sheet's rows for its own query (trimmed here).
    Q_INVOKABLE QVariantList sectionsMatching(const QString& query) const;
    // The ids the navigation lists now.
    QStringList filteredIds() const;

    // "zh" for a locale starting with "zh", "en" for any other; none or
    // "system" follows the surrounding language.
    static QString resolveLanguage(const std::optional<QString>& locale, bool surroundingChinese);
    // The side navigation shows in a window of its own, or above 900 px.
    Q_INVOKABLE static bool isWide(bool standalone, double width) { return standalone || width > kWideFrom; }

    // A click in the navigation: highlights the id at once and gives the
    // offset to animate to (its card's top less 16, held to the page), or
    // -1 when the id is unknown or its card not laid out (cardTop < 0).
    Q_INVOKABLE double beginScrollTo(const QString& id, double cardTop, double maxExtent);
    Q_INVOKABLE void endProgrammaticScroll() { programmatic_ = false; }
    bool programmaticScroll() const { return programmatic_; }
    // The spy on every scroll: `cardTops` are the cards' tops in window
    // coordinates in page order (null for one not laid out).
    Q_INVOKABLE void onScroll(const QVariantList& cardTops, double offset, double maxExtent);
    static QString spySection(const QList<std::optional<double>>& cardTops, double offset, double maxExtent);

Q_SIGNALS:
    void languageChanged();
    void layoutChanged();
    void navChanged();
    void activeSectionChanged();

private:
    void resolve();
    void setActive(const QString& id);

    std::optional<QString> locale_;
    bool standalone_ = false;
    QString language_ = QStringLiteral("en");
    QString searchQuery_;
    QString active_ = QStringLiteral("interface");
    bool programmatic_ = false;
};
