#include "ui/sidebar/mobile_more_panel/mobile_more_panel.h"

#include "core/vault/vault_folder_checks.h"

namespace mobile_more_panel {

QString normalizeVaultPath(const QString& path) {
    QString p = path.toLower().trimmed();
    p.replace(QLatin1Char('\\'), QLatin1Char('/'));
    while (p.endsWith(QLatin1Char('/'))) p.chop(1);
    return p;
}

QStringList otherVaults(const std::optional<QString>& current, const QStringList& others) {
    if (!current) return others;
    const QString open = normalizeVaultPath(*current);
    QStringList out;
    for (const QString& p : others) {
        if (normalizeVaultPath(p) != open) out << p;
    }
    return out;
}

}  // namespace mobile_more_panel

void MobileMorePanelModel::setCurrentVaultPath(const QString& path) {
    if (path == current_) return;
    current_ = path;
    update();
}

void MobileMorePanelModel::setOtherVaultPaths(const QStringList& paths) {
    if (paths == others_) return;
    others_ = paths;
    update();
}

void MobileMorePanelModel::update() {
    // The label files are small and read for two vaults per change only.
    currentLabel_ = current_.isEmpty() ? QString() : readVaultLabel(current_);
    const QStringList rest = mobile_more_panel::otherVaults(
        current_.isEmpty() ? std::nullopt : std::optional<QString>(current_), others_);
    otherPath_ = rest.isEmpty() ? QString() : rest.first();
    otherLabel_ = otherPath_.isEmpty() ? QString() : readVaultLabel(otherPath_);
    Q_EMIT changed();
}
