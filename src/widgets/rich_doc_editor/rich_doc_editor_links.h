#pragma once
// The editor's links: the cards over hovered links, the menu of a link, its
// edits and opening, the link dialog, the list offered while a wiki link is
// typed, and wiki links that follow a renamed note.
#include "core/doc_editor/document_position.h"
#include "core/doc_editor/keyboard.h"
#include "core/doc_editor/nodes.h"
#include "core/editor/editor_menus.h"
#include "core/links/wiki_completion.h"
#include "utils/timer_source.h"
#include "widgets/rich_doc_editor/universal_link_dialog.h"

#include <QCoro/QCoroTask>
#include <QtCore/QHash>
#include <QtCore/QObject>
#include <QtCore/QPointF>
#include <QtCore/QRectF>
#include <QtCore/QString>

#include <functional>
#include <memory>
#include <optional>

class EditorContext;

// What links need of the editor beyond its context.
class EditorLinksHost {
public:
    virtual ~EditorLinksHost() = default;
    // The window's overlay: a global point in its coordinates, and its box.
    virtual QPointF toOverlay(const QPointF& global) const = 0;
    virtual std::optional<QRectF> overlayRect() const = 0;
    // The paragraph's text replaced through the editor's one rewriting path,
    // with a history snapshot, the selection put at `after`.
    virtual void rewriteParagraph(const docedit::ParagraphNode& paragraph, const QString& text,
                                  const docedit::DocumentSelection& after) = 0;
    // A fresh node id.
    virtual QString newNodeId() = 0;
    virtual QCoro::Task<> insertRefBlock(QString blockId, QString text, QString refMode, QString previewMode,
                                         QString targetTitle) = 0;
    // The editor's link command (the Markdown link text case goes back to it).
    virtual void insertUniversalLink() = 0;
    virtual void ensureFocus() = 0;
    // The dialog takes the user's attention: the selection toolbar goes.
    virtual void removeSelectionToolbar() = 0;
};

class EditorLinks : public QObject {
    Q_OBJECT
public:
    EditorLinks(EditorContext& context, EditorLinksHost& host);
    ~EditorLinks() override;

    // ---- Link spans ------------------------------------------------------------
    static const docedit::AttributionPtr& wikiSyntaxAttr();
    static std::shared_ptr<const docedit::LinkAttribution> linkAtIndex(const docedit::AttributedText& text, int index);
    struct LinkSpan {
        docedit::AttributionPtr attribution;
        int start = 0;
        int end = 0;  // inclusive
    };
    // A wiki link covering the offset wins over a web link.
    static std::optional<LinkSpan> findUniversalLinkSpanAtOffset(const docedit::AttributedText& text, int offset);

    // ---- Edits and opening -------------------------------------------------------
    // Inclusive offsets of a link span in one text node.
    struct LinkRange {
        int start = 0;
        int end = 0;
    };
    // The range rewritten as `text` linked to `target`; other styles are split
    // around it. List items and tasks keep their kind.
    void replaceNativeWebLinkSpanInParagraph(const docedit::NodePtr& node, const QString& text,
                                             const QString& target, LinkRange range);
    void replaceNativeWikiLinkSpanInParagraph(const docedit::NodePtr& node, const QString& text,
                                              const QString& target, LinkRange range);
    void removeUniversalLinkAtNodeRange(const docedit::NodePtr& node, LinkRange range);
    void deleteUniversalLinkAtNodeRange(const docedit::NodePtr& node, LinkRange range);
    // [start, end) of a paragraph replaced as plain text, with history.
    void replaceLinkInRange(const docedit::NodePtr& node, int start, int end, const QString& replacement);
    // Attachments to the pane, web and mail through the safe launcher; a
    // local file only with `allowLocalFile` (the user chose "Open File" or the
    // dialog's folder button) and after `confirmOpenLocalFile`.
    QCoro::Task<bool> openExternalUrl(QString url, bool allowLocalFile = false);
    // Asks the user about opening a local path; the view fills it.
    std::function<QCoro::Task<bool>(QString path)> confirmOpenLocalFile;
    // "Edit Link" of a wiki link: the dialog, then the rewrite.
    QCoro::Task<> editLinkTarget(docedit::NodePtr node, LinkRange range, QString target);
    QCoro::Task<> editWebLink(docedit::NodePtr node, LinkRange range);

    // ---- The menu of a link --------------------------------------------------------
    // Opened by a secondary click on a web link or a wiki link.
    struct LinkMenu {
        bool web = false;
        QString link;  // the URL or the wiki target
        QString nodeId;
        LinkRange range;
        QPointF globalPos;  // the menu's top-left: the pointer, 15 lower
        QList<editor_menus::MenuRow> rows;
    };
    void showWebLinkMenu(const QString& url, const QPointF& globalPos, const docedit::NodePtr& node, LinkRange range);
    void showLinkMenu(const QString& target, const QPointF& globalPos, const docedit::NodePtr& node,
                      LinkRange range);
    // Closes the menu and runs the chosen row (none: closed without a choice).
    void closeLinkMenu(const std::optional<QString>& chosen = std::nullopt);
    const std::optional<LinkMenu>& linkMenu() const { return linkMenu_; }
    bool linkMenuOpen() const { return linkMenu_.has_value(); }

    // ---- Cards over hovered links ------------------------------------------------
    struct LinkHit {
        QString type;  // "wiki" or "web"
        QString target;
        docedit::NodePtr node;
        LinkRange range;
    };
    std::optional<LinkHit> getLinkAt(const QPointF& globalPos) const;
    // The link hit at an offset of a text node: o, then o - 1, then o + 1.
    static std::optional<LinkHit> linkHitAround(const docedit::NodePtr& node, int offset);
    static QString extractHoverLinkDisplayText(const LinkHit& hit);
    // A pointer hover over the editor: starts, keeps or cancels the delay
    // (600 ms for a note, 350 ms for a web address) before a card shows.
    void onLinkHover(const QPointF& globalPos);
    // The pointer left the page (or the window): it is over no link now.
    void onPointerLeft();
    struct LinkCard {
        bool preview = false;
        QString label;  // tooltip text
        QString icon;
        QString target;  // preview: the note
        QString content;  // preview: Markdown, cut to 500 characters
        QStringList tags;
        QPointF topLeft;  // overlay coordinates
    };
    const std::optional<LinkCard>& linkCard() const { return linkCard_; }
    void showLinkTooltipOverlay(const QString& label, const QPointF& globalPos, const QString& icon);
    void showLinkPreviewOverlay(const QString& target, const QPointF& globalPos, const QString& content,
                                const QStringList& tags);
    void dismissLinkPreview();
    bool isPointerOverLink() const { return isPointerOverLink_; }
    // The pointer layer's entries: a secondary click on a link opens its
    // menu, a primary release with Control or Command follows it. False when
    // there is no link there.
    bool openLinkMenuAt(const QPointF& globalPos);
    bool followLinkAt(const QPointF& globalPos);

    // ---- The link dialog and link insertion ----------------------------------------
    // Opens the dialog (the view draws `linkDialog()`) and completes with its
    // result, or nothing when cancelled or replaced.
    QCoro::Task<std::optional<UniversalLinkResult>> showUniversalLinkDialog(
        QString displayText, QString target, std::optional<QString> dialogTitle = std::nullopt);
    UniversalLinkDialogState* linkDialog() const { return linkDialog_.get(); }
    // The command behind the toolbar's link button.
    QCoro::Task<> insertUniversalLinkAsync();
    // The same, for a caller that does not wait for it (the menus, Ctrl+K).
    void insertUniversalLink();
    // Writes a dialog result at a paragraph range [start, end).
    void writeUniversalLinkResult(const UniversalLinkResult& result, const QString& nodeId, int start, int end);
    void removeLinkFromComposerPreferences();

    // ---- Wiki link completion ------------------------------------------------------
    struct WikiCompletionList {
        bool showing = false;
        QList<links::WikiCompletion> entries;
        int selected = 0;
        int triggerStart = -1;
        bool loading = false;
        quint64 requests = 0;
        double scroll = 0;
        double viewport = links::kWikiListMaxHeight;
    };
    const WikiCompletionList& wikiCompletion() const { return wikiList_; }
    void setWikiListViewport(double height) { wikiList_.viewport = height > 0 ? height : links::kWikiListMaxHeight; }
    // Selection listener: opens, narrows or closes the list.
    void checkForWikiLinkTrigger();
    std::optional<int> wikiLinkSpanStartCovering(const docedit::ParagraphNode& paragraph, int offset) const;
    void openWikiCompletion(int triggerStart, const QString& query);
    void applyWikiBlockCandidates(const QList<links::NoteBlockInfo>& blocks, bool blockMode, const QString& query,
                                  const QString& noteTitle, bool isOpenNote);
    void presentWikiOverlay();
    void dismissWikiLinkOverlay();
    docedit::ExecutionInstruction wikiLinkKeyboardAction(docedit::KeyContext& ctx, const docedit::KeyEventInfo& e);
    void scrollToSelectedWikiLink();
    void insertWikiLink(const QString& target, int triggerStart, const QString& label);
    // [start, end) of the paragraph replaced by `shown` (the target when
    // empty) linked to `target`; the caret goes after it.
    void insertWikiLinkCore(const QString& shown, const QString& nodeId, int end, int start, const QString& target);
    void removeWikiLinkFromComposerPreferences();
    void maybeFinalizePendingWikiLink();
    void finalizePendingWikiLink();
    void clearWikiLinkPending() { pendingWikiLink_.reset(); }
    // The list's box in overlay coordinates; none when it cannot show.
    std::optional<QRectF> wikiCompletionBox() const;
    struct PendingWikiLink {
        QString target;
        QString nodeId;
        int start = 0;
    };
    const std::optional<PendingWikiLink>& pendingWikiLink() const { return pendingWikiLink_; }

    // ---- Renames ---------------------------------------------------------------------
    // The open document's wiki links to the old title follow the new one.
    void updateWikiLinkTargets(const QString& oldTitle, const QString& newTitle);

    // The editor goes: the list, the pending link, the dialog, the menu and the card.
    void dispose();

Q_SIGNALS:
    void linkMenuChanged();
    void linkDialogChanged();
    void linkCardChanged();
    void wikiCompletionChanged();

private:
    QCoro::Task<> showWikiLinkCard(quint64 seq, QString target, QPointF globalPos, QString label);
    QCoro::Task<> fetchWikiBlockCandidates(quint64 request, QString title, bool blockMode, QString query,
                                           bool isOpenNote);

    EditorContext& context_;
    EditorLinksHost& host_;

    std::optional<LinkMenu> linkMenu_;
    std::optional<LinkCard> linkCard_;
    std::optional<QString> hoveredLinkTarget_;
    std::unique_ptr<TimerSource::Handle> hoverLinkTimer_;
    bool isPointerOverLink_ = false;
    quint64 hoverSeq_ = 0;
    std::unique_ptr<UniversalLinkDialogState> linkDialog_;
    WikiCompletionList wikiList_;
    // Fetched heading and block candidates by lower-cased note title.
    QHash<QString, QList<links::NoteBlockInfo>> wikiBlockCache_;
    std::optional<PendingWikiLink> pendingWikiLink_;
    bool skipNextWikiTriggerCheck_ = false;
};
