#pragma once
// The editor's clipboard: copy and cut (the plain text to the system
// clipboard, a rich copy of the blocks kept for a later paste), and the paste
// chain with its handlers for tables, HTML, rich copies, Markdown, pictures,
// files and resource lines.
#include "core/doc_editor/document_position.h"
#include "core/doc_editor/nodes.h"
#include "utils/json.h"

#include <QCoro/QCoroTask>
#include <QtCore/QByteArray>
#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QUrl>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

class EditorContext;
class SnackBarHost;
namespace blocks {
class BlockSideTables;
}

// What copy and paste need of the editor beyond its context: its caret
// rules, its ids and readers, and the insertions the paste shares with typing.
class EditorClipboardHost {
public:
    virtual ~EditorClipboardHost() = default;
    virtual bool focused() const = 0;
    virtual void ensureFocus() = 0;
    virtual void showToast(const QString& message, const QString& icon) = 0;
    // "n_..." ids: any fresh one, and one no node of the document has.
    virtual QString newNodeId() = 0;
    virtual QString uniqueNodeId() = 0;
    // This note's side tables, active while its blocks are written.
    virtual blocks::BlockSideTables& sideTables() const = 0;
    // A draft doc ({root, blocks}) read as nodes the way this note reads them.
    virtual std::optional<QList<docedit::NodePtr>> readBlocks(const Json& doc) = 0;
    virtual QList<docedit::NodePtr> markdownToParagraphNodes(const QString& markdown) = 0;
    virtual void ensureTrailingCaretParagraph() = 0;
    // The document changed: the next tick drafts it.
    virtual void markMdDirty() = 0;
    // The insertions of typing and of the insert commands.
    virtual void insertPlainTextAtCaret(const QString& text) = 0;
    virtual void insertCharacterInNonParagraphTextNode(const docedit::NodePtr& node,
                                                       const docedit::DocumentSelection& selection,
                                                       const QString& text) = 0;
    virtual void insertAssetBlockNodeAtCaret(const QString& name, const QString& mime, const QString& resourceId,
                                             std::optional<qint64> sizeBytes) = 0;
    virtual void insertImageNodeAtCaret(const QString& url) = 0;
    // The table whose cell is active, and a picture put into that cell.
    virtual std::optional<QString> activeTableId() const = 0;
    virtual void setActiveTableCellImage(const QString& resource) = 0;
};

class EditorClipboard : public QObject {
    Q_OBJECT
public:
    EditorClipboard(EditorContext& context, EditorClipboardHost& host);
    ~EditorClipboard() override;

    // ---- Copy and cut (rich_doc_editor_clipboard.cpp) -------------------------
    QCoro::Task<> copySelectionToClipboardFromContextMenu();
    // Removes only what the clipboard took.
    QCoro::Task<> cutSelectionToClipboardFromContextMenu();
    // Plain text of a selection: one line per node, pictures and attachments
    // as their resource line; none when nothing results.
    std::optional<QString> plainTextFromSelection(const docedit::DocumentSelection& selection) const;
    // "url@@name" (name URI-encoded) for vault addresses with a name, else the address.
    static std::optional<QString> encodeInternalResourceClipboardText(const std::optional<QString>& name,
                                                                      const QString& reference);
    QCoro::Task<> cacheResourceBytesForCopy(docedit::DocumentSelection selection, QString plainText);
    static void trimDraftBlockToSelectionRange(Json& block, int nodeIndex, int firstIndex, int lastIndex,
                                               const docedit::DocumentPosition& start,
                                               const docedit::DocumentPosition& end);
    // The cells of the tables in a selection as tab-separated rows.
    std::optional<QString> tableOnlySelectionTsv(const docedit::DocumentSelection& selection) const;
    void deleteSelectionForContextMenuCut(const docedit::DocumentSelection& selection, bool skipSnapshot = false);
    std::optional<QString> getSelectedText() const;
    QString getSelectedTextMultiNode() const;
    static std::optional<QString> extractTextFromNode(const docedit::NodePtr& node);
    struct NodesInSelection {
        QList<docedit::NodePtr> nodes;
        docedit::DocumentPosition start;
        docedit::DocumentPosition end;
    };
    std::optional<NodesInSelection> getNodesInSelection(const docedit::DocumentSelection& selection) const;
    static std::optional<std::pair<int, int>> textRangeForNodeInSelection(const docedit::TextNode& node,
                                                                          const QList<docedit::NodePtr>& nodes,
                                                                          const docedit::DocumentPosition& start,
                                                                          const docedit::DocumentPosition& end);

    // ---- Paste (rich_doc_editor_paste.cpp, _resource_paste.cpp) --------------
    // The keyboard's paste: one at a time; what no handler takes goes in as text.
    void handleCtrlVPaste();
    QCoro::Task<> handleCtrlVPasteAsync();
    QCoro::Task<> pasteFromClipboardFromContextMenu();
    QCoro::Task<> pasteAsPlainText();
    // True when a handler took the paste.
    QCoro::Task<bool> handleClipboardPasteAll();
    QCoro::Task<bool> handleTsvTablePaste();
    QCoro::Task<bool> handleHtmlPaste();
    QCoro::Task<bool> handleInternalRichClipboardPaste();
    QCoro::Task<bool> handleMarkdownTextPaste();
    QCoro::Task<bool> handleImagePaste();
    QCoro::Task<bool> handleFileUriPaste();
    QCoro::Task<bool> handleCanvasBlockPaste();
    QCoro::Task<bool> handleInternalResourceTextPaste();
    QCoro::Task<bool> handleImageUrlPaste();
    QCoro::Task<bool> handleMixedTextResourcePaste();
    static bool looksLikeMarkdown(const QString& text);
    static void rewriteResourceUrlsInDraftDoc(Json& doc, const QHash<QString, QString>& urls);
    void insertParsedNodesAtCaret(const QList<docedit::NodePtr>& nodes);
    // Bytes copied elsewhere become a new attachment of this note; its address.
    QCoro::Task<std::optional<QString>> importCachedResourceBytes(QByteArray bytes, QString displayName);
    // A picture into the active cell of the caret's table or at the caret; a file as an attachment block.
    void insertPastedAsset(const QString& name, const QString& url, bool asImage);
    void setSnackBarHost(SnackBarHost* host) { snackBarHost_ = host; }
    SnackBarHost* snackBarHost() const { return snackBarHost_; }
    // Fetches a pasted picture address (tests swap it).
    std::function<QCoro::Task<std::optional<QByteArray>>(QUrl url)> urlDownloader;
    bool pasteInProgress() const { return pasteInProgress_; }

private:
    struct PasteFlag;
    std::optional<docedit::DocumentSelection> currentSelection() const;

    EditorContext& context_;
    EditorClipboardHost& host_;
    int copyGeneration_ = 0;
    bool pasteInProgress_ = false;
    SnackBarHost* snackBarHost_ = nullptr;
};
