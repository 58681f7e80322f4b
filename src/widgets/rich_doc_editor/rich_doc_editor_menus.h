#pragma once
// The editor's menus: the context menu with its submenus, the header field
// menu over the virtual header's fields, a block's own menu and the start
// number dialog. Views draw from these records and hand taps back.
#include "core/doc_editor/nodes.h"
#include "core/editor/block_menu.h"
#include "core/editor/editor_menus.h"

#include <QCoro/QCoroTask>
#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QPointF>
#include <QtCore/QRectF>
#include <QtCore/QSet>
#include <QtCore/QSizeF>
#include <QtCore/QString>
#include <QtGui/QColor>

#include <functional>
#include <optional>

class EditorContext;
class NoteHeaderComponentBuilder;

// What the menus need of the editor beyond its context: the overlay they sit
// in, the other menus that make way, what the rows read, and the commands the
// rows run when no controller is attached.
class EditorMenusHost {
public:
    virtual ~EditorMenusHost() = default;
    // A menu opened, moved or closed.
    virtual void menusChanged() = 0;
    // The window's root overlay (global) and the view paddings kept clear.
    virtual std::optional<QRectF> overlayRect() const = 0;
    virtual double overlayTopPadding() const = 0;
    virtual double overlayBottomPadding() const = 0;
    virtual QPointF toOverlay(const QPointF& global) const = 0;
    // An opening menu closes the slash menu and the selection toolbar.
    virtual void hideInsertMenu() = 0;
    virtual void removeSelectionToolbar() = 0;
    // Runs `fn` from the event loop; nothing once the editor is gone.
    virtual void post(std::function<void()> fn) = 0;
    virtual std::optional<int> headingLevelOf(const docedit::DocumentNode& node) const = 0;
    // Font scale, highlight and text colour at the selection.
    struct Styles {
        std::optional<double> fontScale;
        std::optional<QString> highlightHex;
        std::optional<QString> textColorHex;
    };
    virtual Styles activeStylesAtSelection() const = 0;
    virtual std::optional<qint64> listStartNumber(const QString& itemId) const = 0;
    // The virtual header's builder the pane set; none in the classic layout.
    virtual NoteHeaderComponentBuilder* headerBuilder() const = 0;
    // The math editor can be shown.
    virtual bool formulaEditorAvailable() const = 0;
    // The editor's AI actions are built and a provider answers.
    virtual bool aiActionsAvailable() const = 0;
    // A row of the AI submenu ("aiContinue", "aiRewrite", ...).
    virtual void runAiAction(const QString&) {}

    // The rows' commands.
    virtual QCoro::Task<> cutSelection() = 0;
    virtual QCoro::Task<> copySelection() = 0;
    virtual QCoro::Task<> paste() = 0;
    virtual QCoro::Task<> pasteAsPlainText() = 0;
    virtual void toggleInlineAttribution(const QString& name) = 0;
    virtual void clearInlineFormatting() = 0;
    virtual void applyHighlightFromMenu(const std::optional<QString>& hex) = 0;
    virtual void applyTextColorFromMenu(const std::optional<QString>& hex) = 0;
    virtual void toggleColorAttribution(const docedit::AttributionPtr& attribution) = 0;
    virtual void removeAttributionOfType(const QString& kind) = 0;
    virtual void setBlockAlign(const QString& align) = 0;
    virtual void insertLink() = 0;
    virtual void insertHrBlock() = 0;
    virtual QCoro::Task<> openFormulaEditorFromMenu() = 0;
    virtual void setListStartNumber(const docedit::NodePtr& item, std::optional<qint64> number) = 0;
};

class EditorMenus : public QObject {
    Q_OBJECT
public:
    EditorMenus(EditorContext& context, EditorMenusHost& host);
    ~EditorMenus() override;

    // ---- The context menu ----------------------------------------------------
    struct ContextMenu {
        editor_menus::ContextMenuFlags flags;
        editor_menus::ContextMenuPlacement placement;
        double topLimit = 0;
        double bottomLimit = 0;
        QSizeF overlaySize;
        std::optional<QString> orderedItemId;
        std::optional<int> headingLevel;
        // Active styles at the selection, read once for the Format submenu.
        EditorMenusHost::Styles styles;
        QString submenu;  // the open submenu's id, or empty
        QPointF submenuPos;
    };
    const std::optional<ContextMenu>& contextMenu() const { return contextMenu_; }
    void showWysContextMenuAt(const QPointF& globalPosition);
    void hideWysContextMenu();
    void maybeSelectAtomicNodeForContextMenu(const QPointF& globalPosition);
    void openContextSubmenu(const QString& id);
    void closeContextSubmenu();
    void closeAllContextMenus();
    // A row's tap: the action runs, the menus close in the next task.
    void runContextMenuAction(const QString& id);
    // Rows whose pane callback was not given: not shown ("Export..." stays,
    // disabled, as its row says).
    QSet<QString> menuRowsWithoutAction() const;
    // Start number dialog: the view (or a test) answers for it.
    std::function<QCoro::Task<std::optional<qint64>>(QString initialText)> startNumberDialogPresenter;
    QCoro::Task<> showSetListStartNumberDialog(QString nodeId);
    // Clipboard probe: plain text, else a PNG or JPEG image, else a file URL.
    static bool clipboardHasPasteable();

    // The paper and ink the menus, cards and toolbar are drawn in: the note's.
    QColor menuPaperColor() const;
    QColor menuInkColor() const;

    // ---- The header field menu over the virtual header's fields --------------
    struct HeaderFieldMenu {
        QList<editor_menus::MenuRow> rows;
        QRectF box;  // global
        QColor surface;
        QColor ink;
    };
    const std::optional<HeaderFieldMenu>& headerFieldMenu() const { return headerFieldMenu_; }
    void showHeaderFieldContextMenuAt(const QPointF& globalPosition);
    void hideHeaderFieldMenu();
    void runHeaderFieldMenuAction(const QString& id);

    // ---- A block's own menu ----------------------------------------------------
    // A block's own menu (an image's, say) at a global position; `done`
    // hears the chosen row, or none when it closed without a choice.
    // Each menu completes once: the first close decides.
    struct BlockCleanMenu {
        QPointF globalPos;
        QList<BlockMenuItem> items;
        std::function<void(std::optional<QString>)> done;
    };
    void showBlockCleanMenu(QList<BlockMenuItem> items, const QPointF& globalPos,
                            std::function<void(std::optional<QString>)> done);
    void closeBlockCleanMenu(const std::optional<QString>& chosen = std::nullopt);
    const std::optional<BlockCleanMenu>& blockCleanMenu() const { return blockCleanMenu_; }

private:
    EditorContext& context_;
    EditorMenusHost& host_;
    std::optional<ContextMenu> contextMenu_;
    std::optional<HeaderFieldMenu> headerFieldMenu_;
    std::optional<BlockCleanMenu> blockCleanMenu_;
};
