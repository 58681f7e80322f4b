#pragma once
// The small questions of the tag menu: the name of a new tag, a rename, a
// sort number, the memberships of a tag and the delete confirmation. One
// state for all five, drawn by TagActionDialog.qml; nothing reaches the
// store before the dialog answers.
#include "widgets/dialogs/dialog_host.h"

#include <QtCore/QStringList>
#include <QtCore/QVariant>
#include <QtCore/QVariantList>

#include <optional>

class TagServiceV2;

class TagActionDialogState : public DialogController {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("opened through the tag menu's actions")
    Q_PROPERTY(QString kind READ kind CONSTANT)
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(QString lead READ lead CONSTANT)
    Q_PROPERTY(QString note READ note CONSTANT)
    Q_PROPERTY(QString initialText READ initialText CONSTANT)
    Q_PROPERTY(bool canClearOrder READ canClearOrder CONSTANT)
    Q_PROPERTY(bool chinese READ chinese CONSTANT)
    Q_PROPERTY(QVariantList chosen READ chosen NOTIFY selectionChanged)
    Q_PROPERTY(QVariantList candidates READ candidates NOTIFY selectionChanged)
public:
    // pathRename: the tag path menu's question, pre-filled with the node label,
    // confirming even the unchanged text.
    // newTag: the palette's question ("New Tag", "Create").
    enum class Kind { addTag, rename, sortOrder, membership, confirmDelete, pathRename, newTag };

    TagActionDialogState(Kind kind, QString tagId, TagServiceV2* store = nullptr, QObject* parent = nullptr);

    QString kind() const;
    QString title() const;
    QString lead() const;
    QString note() const;
    QString initialText() const { return initialText_; }
    bool canClearOrder() const { return currentOrder_.has_value(); }
    bool chinese() const;
    QVariantList chosen() const;
    QVariantList candidates() const;

    // For the sort-order question: the order shown at opening.
    void setCurrentOrder(std::optional<qint64> order);
    // For the add question: no parent makes it the top-level one.
    void setParentId(std::optional<QString> parentId) { parentId_ = std::move(parentId); }

    // The answer: text (add, rename), a number (sort order; -1 clears), the
    // chosen ids (membership) or a flag (delete); invalid when cancelled.
    QVariant result() const { return result_; }

    // "OK"/"Add"/"Rename"/"Apply"/"Delete" and Enter; false when the dialog stays open.
    Q_INVOKABLE bool submit(const QString& text);
    Q_INVOKABLE void clearOrder();
    Q_INVOKABLE void cancel();
    Q_INVOKABLE void toggle(const QString& tagId, bool checked);
    Q_INVOKABLE void clearAll();
    void escapePressed() override { cancel(); }
    void outsideTapped() override { cancel(); }

    // -1 for an empty field, the number, or none for a text that is not one.
    static std::optional<qint64> parseSortOrder(const QString& text);

Q_SIGNALS:
    void selectionChanged();

private:
    TagServiceV2& store() const;
    void answer(QVariant value);

    Kind kind_;
    QString tagId_;
    TagServiceV2* store_;
    QString initialText_;
    std::optional<qint64> currentOrder_;
    std::optional<QString> parentId_;
    QStringList selection_;
    QStringList excluded_;
    QVariant result_;
};

namespace tag_action_dialogs {
QCoro::Task<std::optional<QString>> askNewTag(QQuickItem* context, std::optional<QString> parentId,
                                              bool paletteForm = false);
QCoro::Task<std::optional<QString>> askRename(QQuickItem* context, QString tagId);
QCoro::Task<std::optional<QStringList>> askMemberships(QQuickItem* context, QString tagId);
QCoro::Task<std::optional<qint64>> askSortOrder(QQuickItem* context, std::optional<qint64> current);
QCoro::Task<std::optional<bool>> askDelete(QQuickItem* context, QString tagId);
QCoro::Task<std::optional<QString>> askPathRename(QQuickItem* context, QString label);
}  // namespace tag_action_dialogs
