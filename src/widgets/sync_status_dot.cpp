#include "widgets/sync_status_dot.h"

#include "utils/bilingual.h"
#include "utils/color_utils.h"

SyncDotLook syncDotLook(const SyncStatusState& s) {
    auto colour = [](QRgb rgb, double opacity) { return QVwithOpacity(QColor::fromRgb(rgb), opacity); };
    SyncDotLook look;
    switch (s.status) {
    case SyncStatus::notConfigured:
        look.color = colour(0xFF9E9E9E, 0.3);
        look.tooltip = bilingual(QStringLiteral("Sync not configured"), QStringLiteral("未配置同步"));
        look.action = SyncDotLook::setupTap;
        break;
    case SyncStatus::disconnected:
        look.color = colour(0xFF9E9E9E, 0.4);
        look.tooltip = bilingual(QStringLiteral("Disconnected"), QStringLiteral("已断开连接"));
        break;
    case SyncStatus::connecting:
        look.color = colour(0xFF2196F3, 0.6);
        look.tooltip = bilingual(QStringLiteral("Connecting…"), QStringLiteral("正在连接…"));
        look.pulsing = true;
        break;
    case SyncStatus::syncing:
        look.color = colour(0xFF2196F3, 0.8);
        look.tooltip = bilingual(QStringLiteral("Syncing…"), QStringLiteral("同步中…"));
        if (s.pendingUploads > 0 || s.pendingDownloads > 0) {
            look.tooltip += QStringLiteral(" ↑%1 ↓%2").arg(s.pendingUploads).arg(s.pendingDownloads);
        }
        look.pulsing = true;
        break;
    case SyncStatus::synced:
        look.color = colour(0xFF4CAF50, 0.7);
        look.tooltip = bilingual(QStringLiteral("Synced"), QStringLiteral("已同步"));
        break;
    case SyncStatus::conflict:
        look.color = colour(0xFFFFC107, 0.9);
        look.tooltip = QString::number(s.conflictCount) + QLatin1Char(' ') +
                       bilingual(QStringLiteral("conflicts pending"), QStringLiteral("个冲突待解决"));
        look.action = SyncDotLook::conflictTap;
        break;
    case SyncStatus::error:
        look.color = colour(0xFFF44336, 0.9);
        look.tooltip = s.errorMessage ? *s.errorMessage : bilingual(QStringLiteral("Sync error"), QStringLiteral("同步错误"));
        look.action = SyncDotLook::errorTap;
        break;
    case SyncStatus::offline:
        look.color = colour(0xFF9E9E9E, 0.5);
        look.tooltip = bilingual(QStringLiteral("Offline"), QStringLiteral("离线模式"));
        break;
    }
    return look;
}

SyncStatusDotModel::SyncStatusDotModel(QObject* parent) : QObject(parent) {
    SyncStatusService& service = SyncStatusService::instance();
    connect(&service, &SyncStatusService::stateChanged, this, &SyncStatusDotModel::show);
    show(service.current());
}

void SyncStatusDotModel::show(const SyncStatusState& state) {
    state_ = state;
    look_ = syncDotLook(state);
    Q_EMIT changed();
}
