#include "widgets/dialogs/semantic_search_settings_dialog.h"

#include <cmath>

SemanticSearchSettingsDialogState::SemanticSearchSettingsDialogState(QString precision, int maxResults,
                                                                     std::function<void()> onRebuild, OnSave onSave,
                                                                     QObject* parent)
    : DialogController(DialogTheme::current(), parent), precision_(std::move(precision)), maxResults_(maxResults),
      onRebuild_(std::move(onRebuild)), onSave_(std::move(onSave)) {
    texts_[QStringLiteral("title")] = dialogText("Semantic Search Settings", "语义搜索设置");
    texts_[QStringLiteral("precision")] = dialogText("Match Precision", "匹配精度");
    texts_[QStringLiteral("reset")] = dialogText("Reset", "重置");
    texts_[QStringLiteral("broad")] = dialogText("Broad", "宽泛");
    texts_[QStringLiteral("balanced")] = dialogText("Balanced", "平衡");
    texts_[QStringLiteral("precise")] = dialogText("Precise", "精确");
    texts_[QStringLiteral("maxResults")] = dialogText("Max Results", "最大结果数");
    texts_[QStringLiteral("rebuildHint")] = dialogText("Regenerate all embedding vectors after model change or index issues.",
                                                       "切换模型或索引异常时，重新生成所有嵌入向量。");
    texts_[QStringLiteral("rebuild")] = dialogText("Rebuild Index", "重建索引");
    texts_[QStringLiteral("cancel")] = dialogText("Cancel", "取消");
    texts_[QStringLiteral("save")] = dialogText("Save", "保存");
    texts_[QStringLiteral("close")] = dialogText("Close", "关闭");
}

QString SemanticSearchSettingsDialogState::hint() const {
    if (precision_ == QLatin1String("broad")) return dialogText("More results", "更多结果");
    if (precision_ == QLatin1String("precise")) return dialogText("More relevant", "更相关");
    return dialogText("Recommended", "推荐");
}

void SemanticSearchSettingsDialogState::selectPrecision(const QString& value) {
    if (value == precision_) return;
    precision_ = value;
    Q_EMIT changed();
}

void SemanticSearchSettingsDialogState::setMaxResults(double value) {
    const int n = int(std::lround(value));
    if (n == maxResults_) return;
    maxResults_ = n;
    Q_EMIT changed();
}

void SemanticSearchSettingsDialogState::reset() {
    precision_ = QStringLiteral("balanced");
    maxResults_ = 20;
    Q_EMIT changed();
}

void SemanticSearchSettingsDialogState::save() {
    if (!isOpen()) return;
    if (onSave_) onSave_(precision_, maxResults_);
    finish();
}

void SemanticSearchSettingsDialogState::rebuild() {
    if (!isOpen()) return;
    if (onRebuild_) onRebuild_();
    finish();
}

void SemanticSearchSettingsDialogState::cancel() {
    if (!isOpen()) return;
    finish();
}

namespace SemanticSearchSettingsDialog {
QCoro::Task<void> show(QQuickItem* context, int maxResults, QString precision, std::function<void()> onRebuild,
                       SemanticSearchSettingsDialogState::OnSave onSave) {
    auto* dialog = new SemanticSearchSettingsDialogState(std::move(precision), maxResults, std::move(onRebuild),
                                                         std::move(onSave));
    DialogPresentation how;
    co_await runDialog<bool>(context, dialog, QStringLiteral("widgets/dialogs/SemanticSearchSettingsDialog.qml"), how,
                             false);
}
}  // namespace SemanticSearchSettingsDialog
