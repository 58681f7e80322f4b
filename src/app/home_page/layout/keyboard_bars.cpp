#include "app/home_page/layout/keyboard_bars.h"

#include "app/home_page/layout/mobile_bars.h"
#include "platform/clipboard.h"
#include "widgets/ai/chat/ai_chat_overlay.h"
#include "widgets/editor_pane/editor_pane_state.h"
#include "widgets/editor_pane/editor_pane_formatting.h"
#include "widgets/rich_doc_editor/wys_controller.h"

#include <QCoro/QCoroTask>
#include <QtCore/QStringList>
#include <QtCore/QVariantList>

#include <utility>

namespace tessik::detail_keyboard_bars {

// What a keyboard bar button or sheet item does on its pane.
void runPaneAction(EditorPaneState* pane, const QString& id) {
    if (!pane) return;
    WysController* rich = pane->isWysiwyg() ? pane->controller() : nullptr;
    static const QStringList formats{QStringLiteral("bullet"), QStringLiteral("ordered"), QStringLiteral("task"),
                                     QStringLiteral("quote"), QStringLiteral("code"), QStringLiteral("fence")};
    if (formats.contains(id)) {
        pane->dispatchFormat(id);
    } else if (id == QLatin1String("undo")) {
        pane->part<EditorPaneFormatting>()->undo();
    } else if (id == QLatin1String("redo")) {
        pane->part<EditorPaneFormatting>()->redo();
    } else if (id == QLatin1String("find")) {
        pane->perform(PaneOperation::activateSearchBar);
    } else if (id == QLatin1String("handwrite")) {
        pane->perform(PaneOperation::togglePenMode);
    } else if (id == QLatin1String("paste")) {
        if (rich) QCoro::connect(rich->paste(), pane, [] {});
    } else if (id == QLatin1String("pastePlain")) {
        if (rich) QCoro::connect(rich->pasteAsPlainText(), pane, [] {});
    } else if (id == QLatin1String("copyAll")) {
        // The whole note as Markdown; an empty note leaves the clipboard alone.
        const QString text = rich ? rich->exportMarkdownNow(false) : pane->source()->text();
        if (!text.isEmpty()) Clipboard::instance().setText(text);
    } else if (id == QLatin1String("history")) {
        pane->showHistoryDialog();
    } else if (id == QLatin1String("link")) {
        pane->part<EditorPaneFormatting>()->insertLink();
    } else if (id == QLatin1String("image")) {
        pane->perform(PaneOperation::insertImage);
    } else if (id == QLatin1String("attachment")) {
        pane->perform(PaneOperation::insertAttachment);
    } else if (id == QLatin1String("rule")) {
        pane->part<EditorPaneFormatting>()->insertHorizontalRule();
    } else if (id == QLatin1String("table")) {
        pane->perform(PaneOperation::insertTable);
    } else if (id == QLatin1String("collapsible")) {
        pane->part<EditorPaneFormatting>()->insertCollapsible();
    } else if (id == QLatin1String("math")) {
        pane->part<EditorPaneFormatting>()->insertMathBlock();
    } else if (id == QLatin1String("decorations")) {
        pane->perform(PaneOperation::openStickerPanel);
    } else if (id == QLatin1String("drawing")) {
        pane->part<EditorPaneFormatting>()->insertInkCanvasBlock();
    } else if (id == QLatin1String("diagram")) {
        pane->part<EditorPaneFormatting>()->insertDiagramBlock();
    } else if (id == QLatin1String("whiteboard")) {
        pane->part<EditorPaneFormatting>()->insertCanvasBlock();
    }
}

}  // namespace tessik::detail_keyboard_bars

KeyboardBars::KeyboardBars(Context context, QObject* parent) : QObject(parent), context_(std::move(context)) {
    AiChatOverlayManager& chat = AiChatOverlayManager::instance();
    chatOpen_ = chat.isPanelOpen();
    connect(&chat, &AiChatOverlayManager::changed, this, [this] {
        const bool open = AiChatOverlayManager::instance().isPanelOpen();
        if (open == chatOpen_) return;
        chatOpen_ = open;
        Q_EMIT chatOpenChanged();
    });
}

bool KeyboardBars::chatOpen() const { return chatOpen_; }

KeyboardBars::~KeyboardBars() = default;

QVariantMap KeyboardBars::toolbar(double keyboardInset, double width, double height, QObject*) const {
    EditorPaneState* pane = context_.activeEditor();
    mobile_bars::ToolbarInputs in;
    in.narrow = context_.narrowLayout();
    in.chatOpen = chatOpen_;
    in.keyboardInset = keyboardInset;
    in.hasPane = pane != nullptr;
    in.editorFocused = pane && pane->editorHasFocus();
    in.penAvailable = pane && pane->canPerform(PaneOperation::togglePenMode);
    in.focusMode = context_.focusMode();
    in.canvas = context_.canvasMode && context_.canvasMode();
    in.width = width;
    in.height = height;
    const mobile_bars::ToolbarDecision d = mobile_bars::decideToolbar(in);
    const char* shown = d.shown == mobile_bars::Toolbar::keyboard ? "keyboard"
                      : d.shown == mobile_bars::Toolbar::canvasBar ? "canvas"
                                                                   : "none";
    return {{QStringLiteral("shown"), QString::fromLatin1(shown)},
            {QStringLiteral("bottom"), d.bottom},
            {QStringLiteral("compact"), d.compact},
            {QStringLiteral("buttons"), mobile_bars::toMaps(mobile_bars::toolbarButtons(in))}};
}

void KeyboardBars::toolbarTap(const QString& id) {
    tessik::detail_keyboard_bars::runPaneAction(context_.activeEditor(), id);
}

QVariantMap KeyboardBars::sheet(const QString& kind, double width, double height) {
    EditorPaneState* pane = context_.activeEditor();
    sheetPane_ = pane;
    if (!pane) return {};
    if (kind == QLatin1String("heading")) {
        QVariantList rows;
        for (const mobile_bars::HeadingRow& r : mobile_bars::headingRows()) {
            rows << QVariantMap{{QStringLiteral("level"), r.level},
                                {QStringLiteral("label"), r.label},
                                {QStringLiteral("fontSize"), r.fontSize},
                                {QStringLiteral("weight"), r.weight}};
        }
        return {{QStringLiteral("rows"), rows}};
    }
    QList<mobile_bars::SheetItem> items;
    if (kind == QLatin1String("more")) {
        items = mobile_bars::moreSheetItems(pane->canPerform(PaneOperation::togglePenMode));
    } else if (kind == QLatin1String("insert")) {
        // Blocks without a view here are not offered; files only where a picker is.
        QStringList unbuilt;
        if (!pane->canPerform(PaneOperation::openStickerPanel)) unbuilt << QStringLiteral("decorations");
        if (!pane->canPerform(PaneOperation::insertImage)) unbuilt << QStringLiteral("image") << QStringLiteral("attachment");
        items = mobile_bars::insertSheetItems(unbuilt);
    }
    return {{QStringLiteral("columns"), mobile_bars::gridColumns(width, height)},
            {QStringLiteral("items"), mobile_bars::toMaps(items)}};
}

void KeyboardBars::sheetChosen(const QString& kind, const QString& id) {
    QPointer<EditorPaneState> pane = sheetPane_;
    if (!pane) return;
    if (kind == QLatin1String("heading")) {
        pane->setHeading(id.toInt());
        return;
    }
    auto run = [pane, id] { tessik::detail_keyboard_bars::runPaneAction(pane.data(), id); };
    sheetAction_ = context_.timers().startSingleShot(mobile_bars::kGridActionDelay, std::move(run));
}
