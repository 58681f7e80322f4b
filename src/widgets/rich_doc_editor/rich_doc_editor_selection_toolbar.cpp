// The selection toolbar's showing, placement, rows and button actions.
#include "widgets/rich_doc_editor/rich_doc_editor_selection_toolbar.h"

#include "core/doc_editor/attribution.h"
#include "utils/bilingual.h"
#include "widgets/rich_doc_editor/editor_context.h"
#include "widgets/rich_doc_editor/rich_doc_editor_params.h"
#include "widgets/rich_doc_editor/wys_controller.h"

#include <utility>

namespace detail_rich_doc_editor_selection_toolbar {

constexpr qint64 kToolbarThrottleMs = 100;
constexpr std::chrono::milliseconds kSkipWindow{30};

QString tr2(const char* en, const char* zh) { return bilingual(QString::fromUtf8(en), QString::fromUtf8(zh)); }

}  // namespace detail_rich_doc_editor_selection_toolbar

EditorSelectionToolbar::EditorSelectionToolbar(EditorContext& context, EditorSelectionToolbarHost& host)
    : context_(context), host_(host) {}

void EditorSelectionToolbar::closeForTeardown() {
    removeSelectionToolbarWys(true);
    skipNextToolbarTimer_.reset();
}

void EditorSelectionToolbar::updateSelectionToolbarWys(const std::optional<QRectF>& rect) {
    using namespace detail_rich_doc_editor_selection_toolbar;
    if (!context_.mounted()) return;
    if (rect) {
        const qint64 now = context_.nowMs();
        // Kept for the next rebuild; the toolbar stays put meanwhile.
        if (lastToolbarUpdateAt_ && now - *lastToolbarUpdateAt_ < kToolbarThrottleMs) {
            selectionToolbarRect_ = rect;
            return;
        }
        lastToolbarUpdateAt_ = now;
    }
    if (host_.contextMenuOpen() || host_.findPanelVisible()) return removeSelectionToolbarWys();
    if (host_.magnifierShown()) {
        // Out of the finger's way; the rectangle stays so the toolbar comes back when the magnifier goes.
        if (rect) selectionToolbarRect_ = rect;
        if (std::exchange(selectionToolbarShown_, false)) host_.menusChanged();
        return;
    }
    if (!rect) {
        skipNextToolbar_ = false;
        return removeSelectionToolbarWys();
    }
    if (skipNextToolbar_) {
        skipNextToolbar_ = false;
        return;
    }
    selectionToolbarRect_ = rect;
    selectionToolbarShown_ = true;
    host_.menusChanged();
}

void EditorSelectionToolbar::removeSelectionToolbarWys(bool force) {
    if (fontSizeDropdownOpen_ && !force) return;
    const bool was = selectionToolbarShown_;
    selectionToolbarShown_ = false;
    selectionToolbarRect_.reset();
    if (was) host_.menusChanged();
}

void EditorSelectionToolbar::setSkipNextToolbar() {
    using namespace detail_rich_doc_editor_selection_toolbar;
    skipNextToolbar_ = true;
    skipNextToolbarTimer_ = context_.timers().startSingleShot(kSkipWindow, [this] {
        auto keep = std::move(skipNextToolbarTimer_);
        skipNextToolbar_ = false;
        if (context_.mounted() && selectionToolbarShown_) host_.menusChanged();
    });
}

std::optional<editor_menus::ToolbarPlacement> EditorSelectionToolbar::selectionToolbarPlacement() const {
    const auto overlay = host_.overlayRect();
    if (!context_.mounted() || !selectionToolbarShown_ || !selectionToolbarRect_ || !overlay) return std::nullopt;
    const QRectF r(host_.toOverlay(selectionToolbarRect_->topLeft()), selectionToolbarRect_->size());
    return editor_menus::placeSelectionToolbar(overlay->size(), r, selectionToolbarExpanded_,
                                               selectionToolbarSubmenu_);
}

QList<EditorSelectionToolbar::ToolbarButton> EditorSelectionToolbar::selectionToolbarFirstRow() const {
    using namespace detail_rich_doc_editor_selection_toolbar;
    const WysActiveFormatting f = context_.params().controller ? context_.params().controller->activeFormatting() : WysActiveFormatting();
    const bool armed = host_.formatPainterArmed();
    const bool locked = host_.formatPainterLocked();
    QList<ToolbarButton> row;
    QString painterTip = tr2("Format Painter", "格式刷");
    if (locked) painterTip += QStringLiteral(" (ESC)");
    row << ToolbarButton{QStringLiteral("painter"), armed ? QStringLiteral("brush_filled") : QStringLiteral("brush"),
                         painterTip, armed};
    row << ToolbarButton{QStringLiteral("clearFormatting"), QStringLiteral("format_clear"),
                         tr2("Clear Formatting", "清除格式")};
    if (host_.aiWritingAvailable()) {
        row << ToolbarButton{QStringLiteral("ai"), QStringLiteral("sparkles"), tr2("AI Writing", "AI 写作"),
                             selectionToolbarSubmenu_ == QLatin1String("ai")};
    }
    ToolbarButton size{QStringLiteral("fontSize"), {}, tr2("Font Size", "字号")};
    size.gapBefore = host_.aiWritingAvailable() ? 6 : 0;
    row << size;
    ToolbarButton bold{QStringLiteral("bold"), QStringLiteral("format_bold"), tr2("Bold", "加粗"), f.isBold};
    bold.gapBefore = 4;
    row << bold;
    row << ToolbarButton{QStringLiteral("italic"), QStringLiteral("format_italic"), tr2("Italic", "斜体"), f.isItalic};
    ToolbarButton highlight{QStringLiteral("highlight"), QStringLiteral("marker"), tr2("Highlight", "高亮"),
                            selectionToolbarSubmenu_ == QLatin1String("highlight")};
    highlight.barHex = host_.highlightBarHex();
    row << highlight;
    ToolbarButton text{QStringLiteral("textColor"), QStringLiteral("format_color_text"),
                       tr2("Selected Text Color", "选中文字颜色"),
                       selectionToolbarSubmenu_ == QLatin1String("textColor")};
    text.barHex = host_.textColorBarHex();
    row << text;
    row << ToolbarButton{QStringLiteral("link"), QStringLiteral("link"), tr2("Link", "超链接")};
    ToolbarButton more{QStringLiteral("more"),
                       selectionToolbarExpanded_ ? QStringLiteral("expand_less") : QStringLiteral("chevron_right"),
                       selectionToolbarExpanded_ ? tr2("Collapse", "收起") : tr2("More", "更多")};
    more.gapBefore = 4;
    row << more;
    return row;
}

QList<EditorSelectionToolbar::ToolbarButton> EditorSelectionToolbar::selectionToolbarSecondRow() const {
    using namespace detail_rich_doc_editor_selection_toolbar;
    QList<ToolbarButton> row;
    if (!selectionToolbarExpanded_) return row;
    const WysActiveFormatting f = context_.params().controller ? context_.params().controller->activeFormatting() : WysActiveFormatting();
    ToolbarButton underline{QStringLiteral("underline"), QStringLiteral("format_underline"), tr2("Underline", "下划线"),
                            f.isUnderline};
    underline.gapBefore = 4;
    row << underline;
    row << ToolbarButton{QStringLiteral("strike"), QStringLiteral("format_strikethrough"), tr2("Strikethrough", "删除线"),
                         f.isStrikethrough};
    ToolbarButton copy{QStringLiteral("copy"), QStringLiteral("copy"), tr2("Copy", "复制")};
    copy.gapBefore = 4;
    row << copy;
    row << ToolbarButton{QStringLiteral("cut"), QStringLiteral("scissors"), tr2("Cut", "剪切")};
    row << ToolbarButton{QStringLiteral("paste"), QStringLiteral("clipboard"), tr2("Paste", "粘贴")};
    const QString align = host_.activeAlignAtSelection().value_or(QStringLiteral("left"));
    const QString alignIcon = align == QLatin1String("center")    ? QStringLiteral("align_center")
                              : align == QLatin1String("right")   ? QStringLiteral("align_right")
                              : align == QLatin1String("justify") ? QStringLiteral("align_justify")
                                                                  : QStringLiteral("align_left");
    ToolbarButton alignBtn{QStringLiteral("align"), alignIcon, QStringLiteral("Align"),
                           selectionToolbarSubmenu_ == QLatin1String("align")};
    alignBtn.gapBefore = 4;
    row << alignBtn;
    if (const auto overlay = host_.overlayRect(); overlay && overlay->width() < 500) {
        ToolbarButton all{QStringLiteral("selectAll"), QStringLiteral("select_all"), tr2("Select All", "全选")};
        all.gapBefore = 4;
        row << all;
        row << ToolbarButton{QStringLiteral("pastePlain"), QStringLiteral("text_fields"),
                             tr2("Paste Plain Text", "粘贴纯文本")};
    }
    return row;
}

void EditorSelectionToolbar::runToolbarAction(const QString& id, qint64 pressedAtMs) {
    WysController* c = context_.params().controller;
    auto rebuild = [this] {
        if (selectionToolbarShown_) host_.menusChanged();
    };
    auto toggleSubmenu = [&](const QString& name) {
        selectionToolbarSubmenu_ = selectionToolbarSubmenu_ == name ? QString() : name;
        rebuild();
    };
    // The controller puts focus and the remembered selection back first.
    auto inline_ = [&](const QString& attr, void (WysController::*cmd)()) {
        if (c) {
            (c->*cmd)();
        } else {
            host_.toggleInlineAttribution(attr);
        }
        setSkipNextToolbar();
    };
    if (id == QLatin1String("painter")) {
        host_.tapFormatPainter(pressedAtMs);
        rebuild();
        setSkipNextToolbar();
    } else if (id == QLatin1String("clearFormatting")) {
        host_.clearInlineFormatting();
        setSkipNextToolbar();
    } else if (id == QLatin1String("ai") || id == QLatin1String("highlight") || id == QLatin1String("textColor") ||
               id == QLatin1String("align")) {
        toggleSubmenu(id);
    } else if (id == QLatin1String("bold")) {
        inline_(docedit::attr::kBold, &WysController::bold);
    } else if (id == QLatin1String("italic")) {
        inline_(docedit::attr::kItalics, &WysController::italic);
    } else if (id == QLatin1String("underline")) {
        inline_(docedit::attr::kUnderline, &WysController::underline);
    } else if (id == QLatin1String("strike")) {
        inline_(docedit::attr::kStrikethrough, &WysController::strike);
    } else if (id == QLatin1String("link")) {
        removeSelectionToolbarWys();
        if (c) {
            c->link();
        } else {
            host_.insertLink();
        }
        setSkipNextToolbar();
    } else if (id == QLatin1String("more")) {
        selectionToolbarExpanded_ = !selectionToolbarExpanded_;
        if (!selectionToolbarExpanded_) selectionToolbarSubmenu_.clear();
        rebuild();
    } else if (id == QLatin1String("copy") || id == QLatin1String("cut") || id == QLatin1String("paste") ||
               id == QLatin1String("pastePlain")) {
        if (c) {
            QCoro::Task<> task = id == QLatin1String("copy")    ? c->copy()
                                 : id == QLatin1String("cut")   ? c->cut()
                                 : id == QLatin1String("paste") ? c->paste()
                                                                : c->pasteAsPlainText();
            Q_UNUSED(task)
        } else if (id == QLatin1String("copy")) {
            host_.copySelection();
        } else if (id == QLatin1String("cut")) {
            host_.cutSelection();
        } else if (id == QLatin1String("paste")) {
            host_.paste();
        } else {
            host_.pasteAsPlainText();
        }
        setSkipNextToolbar();
    } else if (id == QLatin1String("selectAll")) {
        if (c) {
            c->selectAll();
        } else {
            host_.selectAllBody();
        }
        setSkipNextToolbar();
    } else if (id.startsWith(QLatin1String("ai:"))) {
        // The panel and the toolbar go before the action opens its overlay.
        selectionToolbarSubmenu_.clear();
        removeSelectionToolbarWys();
        host_.runAiAction(id.mid(3));
    } else if (id.startsWith(QLatin1String("align:"))) {
        host_.setBlockAlign(id.mid(6));
        selectionToolbarSubmenu_.clear();
        rebuild();
    } else if (id.startsWith(QLatin1String("highlight:")) || id.startsWith(QLatin1String("textColor:"))) {
        // "highlight:FFEB3B" applies a swatch, "highlight:" clears.
        const bool isHighlight = id.startsWith(QLatin1String("highlight:"));
        const QString hex = id.mid(id.indexOf(QLatin1Char(':')) + 1);
        const std::optional<QString> value = hex.isEmpty() ? std::nullopt : std::optional<QString>(hex);
        if (isHighlight) {
            host_.applyHighlight(value);
        } else {
            host_.applyTextColor(value);
        }
        selectionToolbarSubmenu_.clear();
        setSkipNextToolbar();
        rebuild();
    }
}
