#include "ui/tag_center/widgets/inference_evidence_dialog.h"

#include "core/tags/tag_service.h"
#include "utils/bilingual.h"

namespace tessik::detail_inference_evidence {

QString nameOr(const TagServiceV2& store, const QString& id) {
    const TagNodePtr n = store.getTag(id);
    return n ? n->name : id;
}

QString percent(double share) { return QString::number(share * 100, 'f', 1) + QStringLiteral("%"); }

QVariantMap stat(const QString& label, const QString& value, bool highlight) {
    return QVariantMap{{QStringLiteral("label"), label}, {QStringLiteral("value"), value}, {QStringLiteral("highlight"), highlight}};
}

}  // namespace tessik::detail_inference_evidence

namespace die = tessik::detail_inference_evidence;

InferenceEvidenceDialogState::InferenceEvidenceDialogState(const QString& childId, const InferredEdge& edge,
                                                           const QString& parentId, const TagServiceV2& store,
                                                           QObject* parent)
    : DialogController(DialogTheme::current(), parent), childName_(die::nameOr(store, childId)),
      parentName_(die::nameOr(store, parentId)), edge_(edge) {}

bool InferenceEvidenceDialogState::chinese() const { return interfaceIsChinese(); }

QStringList InferenceEvidenceDialogState::countLines() const {
    return {bilingual(QStringLiteral("%1: %2 notes").arg(childName_).arg(edge_.childTotal),
                      QStringLiteral("%1 共 %2 篇笔记").arg(childName_).arg(edge_.childTotal)),
            bilingual(QStringLiteral("%1: %2 notes").arg(parentName_).arg(edge_.parentTotal),
                      QStringLiteral("%1 共 %2 篇笔记").arg(parentName_).arg(edge_.parentTotal)),
            bilingual(QStringLiteral("Co-occurrence: %1").arg(edge_.support), QStringLiteral("共现次数: %1").arg(edge_.support))};
}

QVariantList InferenceEvidenceDialogState::statRows() const {
    return {die::stat(bilingual(QStringLiteral("Contain (%1 → %2)").arg(childName_, parentName_),
                                QStringLiteral("包含 (%1 → %2)").arg(childName_, parentName_)),
                      die::percent(edge_.contain), true),
            die::stat(bilingual(QStringLiteral("Reverse (%1 → %2)").arg(parentName_, childName_),
                                QStringLiteral("反向 (%1 → %2)").arg(parentName_, childName_)),
                      die::percent(edge_.reverse), false),
            die::stat(bilingual(QStringLiteral("Directionality"), QStringLiteral("方向性")), die::percent(edge_.asym), false),
            die::stat(bilingual(QStringLiteral("Score"), QStringLiteral("综合评分")), QString::number(edge_.score, 'f', 2), true)};
}

void InferenceEvidenceDialogState::confirm() {
    result_ = InferenceAction::confirm;
    finish();
}

void InferenceEvidenceDialogState::block() {
    result_ = InferenceAction::block;
    finish();
}

void InferenceEvidenceDialogState::cancel() {
    result_.reset();
    finish();
}

QCoro::Task<std::optional<InferenceAction>> showInferenceEvidenceDialog(QQuickItem* context, QString childId,
                                                                       InferredEdge edge, QString parentId) {
    auto* state = new InferenceEvidenceDialogState(childId, edge, parentId, TagServiceV2::instance());
    DialogPresentation how;
    how.dismissOnOutsideTap = true;
    auto showing = runDialog<std::optional<InferenceAction>>(
        context, state, QStringLiteral("ui/tag_center/widgets/InferenceEvidenceDialog.qml"), how, std::nullopt);
    co_return co_await std::move(showing);
}
