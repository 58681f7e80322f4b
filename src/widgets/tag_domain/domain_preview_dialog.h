#pragma once
// The review of a proposed grouping of the vault's tags into domains: one card
// per domain with its tags, a rename by double click, Apply or Cancel. It
// works on copies and stores nothing; the opener saves what comes back.
#include "core/tags/tag_domains.h"
#include "widgets/dialogs/dialog_host.h"

#include <QtCore/QSet>
#include <QtCore/QVariantList>

#include <optional>

class DomainPreviewState : public DialogController {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("opened through showDomainPreviewDialog")
    Q_PROPERTY(bool chinese READ chinese CONSTANT)
    Q_PROPERTY(QString sourceLabel READ sourceLabel CONSTANT)
    Q_PROPERTY(bool aiSource READ aiSource CONSTANT)
    Q_PROPERTY(QString summaryText READ summaryText NOTIFY domainsChanged)
    Q_PROPERTY(QString uncategorizedText READ uncategorizedText CONSTANT)
    Q_PROPERTY(QVariantList cards READ cards NOTIFY domainsChanged)
    Q_PROPERTY(bool asPage READ asPage NOTIFY layoutChanged)
    Q_PROPERTY(double heightLimit READ heightLimit NOTIFY layoutChanged)
    Q_PROPERTY(double contentHeight READ contentHeight NOTIFY layoutChanged)
    Q_PROPERTY(double contentWidth READ contentWidth CONSTANT)
public:
    static constexpr double kContentWidth = 560;
    // Title row and actions take this much of the dialog's height.
    static constexpr double kChromeHeight = 120;

    // Copies `domains` through their stored form, so renames never reach them.
    DomainPreviewState(const QList<TagDomain>& domains, QString sourceLabel, QSet<QString> uncategorized,
                       QObject* parent = nullptr);

    bool chinese() const;
    QString sourceLabel() const { return sourceLabel_; }
    bool aiSource() const { return sourceLabel_ == QLatin1String("AI"); }
    // Narrow windows get a full page instead of the dialog.
    bool asPage() const { return !wide(); }
    // The window height × 0.8, held between 400 and 700.
    static double heightLimitFor(double windowHeight);
    double heightLimit() const { return heightLimitFor(windowHeight()); }
    double contentHeight() const { return heightLimit() - kChromeHeight; }
    static double contentWidth() { return kContentWidth; }

    // "{n} domains, {m} tags": m counts the domains' tags and the uncategorized ones.
    QString summaryText() const;
    // Empty when every tag fell into a domain.
    QString uncategorizedText() const;
    // label, icon, color, border, tint, count and tags of each working copy.
    QVariantList cards() const;
    const QList<TagDomain>& domains() const { return domains_; }

    // Sets label and labelEn of the copy; a blank text keeps the old label.
    Q_INVOKABLE void rename(int index, const QString& text);
    // The rename question over `context`, then rename.
    Q_INVOKABLE void openRename(QQuickItem* context, int index);
    Q_INVOKABLE void apply();
    Q_INVOKABLE void cancel();
    void escapePressed() override { cancel(); }
    void outsideTapped() override { cancel(); }

    // The working copies after Apply; none after Cancel, back or dismissal.
    std::optional<QList<TagDomain>> result() const { return result_; }

Q_SIGNALS:
    void domainsChanged();

private:
    QCoro::Task<void> runRename(QPointer<QQuickItem> context, int index);

    QList<TagDomain> domains_;
    QString sourceLabel_;
    int uncategorizedCount_ = 0;
    std::optional<QList<TagDomain>> result_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

class DomainRenameDialogState : public DialogController {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("opened through the domain preview")
    Q_PROPERTY(bool chinese READ chinese CONSTANT)
    Q_PROPERTY(QString currentLabel READ currentLabel CONSTANT)
public:
    explicit DomainRenameDialogState(QString currentLabel, QObject* parent = nullptr);
    bool chinese() const;
    QString currentLabel() const { return currentLabel_; }
    // "OK" and Enter: the trimmed text when not blank; closes in every case.
    Q_INVOKABLE void submit(const QString& text);
    Q_INVOKABLE void cancel();
    void escapePressed() override { cancel(); }
    void outsideTapped() override { cancel(); }
    std::optional<QString> result() const { return result_; }

private:
    QString currentLabel_;
    std::optional<QString> result_;
};

// The reviewed domains on Apply, none when cancelled, left or dismissed.
QCoro::Task<std::optional<QList<TagDomain>>> showDomainPreviewDialog(QQuickItem* context, QList<TagDomain> domains,
                                                                     QString sourceLabel, QSet<QString> uncategorized);
