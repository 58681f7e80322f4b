#pragma once
// Why the store inferred that one tag belongs under another: the counts and
// shares it computed for the pair, and the choice to make the relation
// manual or never infer it again. The dialog only answers; its caller acts.
#include "core/tags/tag_graph.h"
#include "widgets/dialogs/dialog_host.h"

#include <QtCore/QVariantList>

#include <optional>

class TagServiceV2;

enum class InferenceAction { confirm, block };

class InferenceEvidenceDialogState : public DialogController {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("opened through showInferenceEvidenceDialog")
    Q_PROPERTY(QString childName READ childName CONSTANT)
    Q_PROPERTY(QString parentName READ parentName CONSTANT)
    Q_PROPERTY(QStringList countLines READ countLines CONSTANT)
    Q_PROPERTY(QVariantList statRows READ statRows CONSTANT)
    Q_PROPERTY(bool chinese READ chinese CONSTANT)
public:
    InferenceEvidenceDialogState(const QString& childId, const InferredEdge& edge, const QString& parentId,
                                 const TagServiceV2& store, QObject* parent = nullptr);

    QString childName() const { return childName_; }
    QString parentName() const { return parentName_; }
    // "{child}: {n} notes", "{parent}: {n} notes", "Co-occurrence: {n}".
    QStringList countLines() const;
    // label, value and highlight of each figure.
    QVariantList statRows() const;
    bool chinese() const;
    std::optional<InferenceAction> result() const { return result_; }

    Q_INVOKABLE void confirm();
    Q_INVOKABLE void block();
    Q_INVOKABLE void cancel();
    void escapePressed() override { cancel(); }
    void outsideTapped() override { cancel(); }

private:
    QString childName_;
    QString parentName_;
    InferredEdge edge_;
    std::optional<InferenceAction> result_;
};

QCoro::Task<std::optional<InferenceAction>> showInferenceEvidenceDialog(QQuickItem* context, QString childId,
                                                                       InferredEdge edge, QString parentId);
