#pragma once
// The rich editor's side of a table: table components change the document
// only through this host, so history, drafts, caret and focus stay the
// editor's.
#include "core/table/table_edit_host.h"

class RichDocEditorState;

class QVTableEditHostImpl : public table::QVTableEditHost {
public:
    explicit QVTableEditHostImpl(RichDocEditorState& editor) : editor_(editor) {}
    ~QVTableEditHostImpl() override;

    void applyTableMutation(const QString& tag, const docedit::RequestBatch& requests) override;
    void markDocumentDirty() override;
    QStringList latexFavoriteIds() const override;
    void updateLatexFavorites(const QStringList& ids) override;
    std::optional<QString> paperColorHex() const override;
    void placeCaretAfterTable(const QString& tableId) override;
    void requestEditorUndo() override;
    void requestEditorRedo() override;
    void suspendEditorImeForOverlay() override;
    void resumeEditorImeAfterOverlay() override;
    void setOpenCellCommit(const QString& tableId, std::function<void()> commit) override;
    QCoro::Task<std::optional<QByteArray>> resolveResourceBytes(QString imageRef) override;
    QCoro::Task<std::optional<QString>> saveImageBytes(QByteArray bytes) override;

    // The resource URL an image reference names: full URLs as they are,
    // bare ids under "att://".
    static QString resourceUrlFor(const QString& imageRef);
    // The URL of Markdown image text ("![..](url)"), or none.
    static std::optional<QString> imageUrlFromMarkdown(const QString& markdown);

private:
    RichDocEditorState& editor_;
};
