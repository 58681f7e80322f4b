#include "widgets/tag_domain/domain_preview_dialog.h"

#include "utils/bilingual.h"

#include <algorithm>

DomainPreviewState::DomainPreviewState(const QList<TagDomain>& domains, QString sourceLabel,
                                       QSet<QString> uncategorized, QObject* parent)
    : DialogController(DialogTheme::current(), parent), sourceLabel_(std::move(sourceLabel)),
      uncategorizedCount_(int(uncategorized.size())) {
    domains_.reserve(domains.size());
    for (const TagDomain& d : domains) domains_.append(TagDomain::fromJson(d.toJson()));
}

bool DomainPreviewState::chinese() const { return interfaceIsChinese(); }

double DomainPreviewState::heightLimitFor(double windowHeight) {
    return std::clamp(windowHeight * 0.8, 400.0, 700.0);
}

QString DomainPreviewState::summaryText() const {
    qsizetype tags = uncategorizedCount_;
    for (const TagDomain& d : domains_) tags += d.tagIds.size();
    const QString n = QString::number(domains_.size());
    const QString m = QString::number(tags);
    return bilingual(QStringLiteral("%1 domains, %2 tags").arg(n, m), QStringLiteral("%1 个领域，%2 个标签").arg(n, m));
}

QString DomainPreviewState::uncategorizedText() const {
    if (uncategorizedCount_ == 0) return {};
    const QString k = QString::number(uncategorizedCount_);
    return bilingual(QStringLiteral("%1 uncategorized tags").arg(k), QStringLiteral("%1 个未分类标签").arg(k));
}

QVariantList DomainPreviewState::cards() const {
    const Brightness brightness = theme()->dark() ? Brightness::dark : Brightness::light;
    QVariantList out;
    for (const TagDomain& d : domains_) {
        const QColor color = d.resolveColor(brightness);
        QColor border = color;
        border.setAlphaF(0.3);
        QColor tint = color;
        tint.setAlphaF(brightness == Brightness::dark ? 0.22 : 0.12);
        out.append(QVariantMap{{QStringLiteral("label"), d.label},
                               {QStringLiteral("icon"), d.resolveIcon()},
                               {QStringLiteral("color"), color},
                               {QStringLiteral("border"), border},
                               {QStringLiteral("tint"), tint},
                               {QStringLiteral("count"), int(d.tagIds.size())},
                               {QStringLiteral("tags"), d.tagIds}});
    }
    return out;
}

void DomainPreviewState::rename(int index, const QString& text) {
    if (index < 0 || index >= domains_.size()) return;
    const QString name = text.trimmed();
    if (name.isEmpty()) return;
    domains_[index].label = name;
    domains_[index].labelEn = name;
    Q_EMIT domainsChanged();
}

void DomainPreviewState::openRename(QQuickItem* context, int index) {
    auto running = runRename(context, index);
    Q_UNUSED(running)
}

QCoro::Task<void> DomainPreviewState::runRename(QPointer<QQuickItem> context, int index) {
    if (index < 0 || index >= domains_.size() || !context) co_return;
    std::weak_ptr<bool> alive = alive_;
    auto* question = new DomainRenameDialogState(domains_.at(index).label);
    DialogPresentation how;
    how.dismissOnOutsideTap = true;
    auto asking = runDialog<std::optional<QString>>(context, question,
                                                    QStringLiteral("widgets/tag_domain/DomainRenameDialog.qml"), how,
                                                    std::nullopt);
    const std::optional<QString> name = co_await std::move(asking);
    if (alive.expired() || !isOpen() || !name) co_return;
    rename(index, *name);
}

void DomainPreviewState::apply() {
    if (!isOpen()) return;
    result_ = domains_;
    finish();
}

void DomainPreviewState::cancel() {
    if (!isOpen()) return;
    result_.reset();
    finish();
}

DomainRenameDialogState::DomainRenameDialogState(QString currentLabel, QObject* parent)
    : DialogController(DialogTheme::current(), parent), currentLabel_(std::move(currentLabel)) {}

bool DomainRenameDialogState::chinese() const { return interfaceIsChinese(); }

void DomainRenameDialogState::submit(const QString& text) {
    if (!isOpen()) return;
    const QString name = text.trimmed();
    if (!name.isEmpty()) result_ = name;
    finish();
}

void DomainRenameDialogState::cancel() {
    if (!isOpen()) return;
    result_.reset();
    finish();
}

QCoro::Task<std::optional<QList<TagDomain>>> showDomainPreviewDialog(QQuickItem* context, QList<TagDomain> domains,
                                                                     QString sourceLabel, QSet<QString> uncategorized) {
    auto* state = new DomainPreviewState(domains, std::move(sourceLabel), std::move(uncategorized));
    DialogPresentation how;
    how.dismissOnOutsideTap = true;
    auto showing = runDialog<std::optional<QList<TagDomain>>>(
        context, state, QStringLiteral("widgets/tag_domain/DomainPreviewDialog.qml"), how, std::nullopt);
    co_return co_await std::move(showing);
}
