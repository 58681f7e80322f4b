// The selection toolbar: when it shows and where, its buttons, the active
// styles and alignment it reflects, the font size it offers, the recent
// colours it shares with the context menu and the format painter's taps.
#include "core/blocks/text_style_palettes.h"
#include "core/doc_codec/meta_values.h"
#include "core/ai/ai_service.h"
#include "utils/bilingual.h"
#include "widgets/rich_doc_editor/rich_doc_editor_find.h"
#include "widgets/rich_doc_editor/rich_doc_editor_format_painter.h"
#include "widgets/rich_doc_editor/rich_doc_editor_pointer.h"
#include "widgets/rich_doc_editor/rich_doc_editor_state.h"
#include "widgets/rich_doc_editor/wys_controller.h"

#include <cmath>
#include <utility>

namespace detail_rich_doc_editor_toolbar {

constexpr qint64 kToolbarThrottleMs = 100;
constexpr std::chrono::milliseconds kSkipWindow{30};

QString tr2(const char* en, const char* zh) { return bilingual(QString::fromUtf8(en), QString::fromUtf8(zh)); }

QString withoutHash(const QString& hex) { return hex.startsWith(QLatin1Char('#')) ? hex.mid(1) : hex; }

}  // namespace detail_rich_doc_editor_toolbar

void RichDocEditorState::updateSelectionToolbarWys(const std::optional<QRectF>& rect) {
    using namespace detail_rich_doc_editor_toolbar;
    reportedSelectionRect_ = rect;
    Q_EMIT selectionToolbarRectChanged();
    if (!mounted_) return;
    if (rect) {
        const qint64 now = nowMs();
        // Kept for the next rebuild; the toolbar stays put meanwhile.
        if (lastToolbarUpdateAt_ && now - *lastToolbarUpdateAt_ < kToolbarThrottleMs) {
            selectionToolbarRect_ = rect;
            return;
        }
        lastToolbarUpdateAt_ = now;
    }
    if (contextMenuOpen_ || find_->panelVisible()) return removeSelectionToolbarWys();
    if (pointer_->isMagnifierShown()) {
        // Out of the finger's way; the rectangle stays so the toolbar comes back when the magnifier goes.
        if (rect) selectionToolbarRect_ = rect;
        if (std::exchange(selectionToolbarShown_, false)) Q_EMIT menusChanged();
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
    Q_EMIT menusChanged();
}

void RichDocEditorState::removeSelectionToolbarWys(bool force) {
    if (fontSizeDropdownOpen_ && !force) return;
    const bool was = selectionToolbarShown_;
    selectionToolbarShown_ = false;
    selectionToolbarRect_.reset();
    if (was) Q_EMIT menusChanged();
}

void RichDocEditorState::setSkipNextToolbar() {
    using namespace detail_rich_doc_editor_toolbar;
    skipNextToolbar_ = true;
    skipNextToolbarTimer_ = timers_->startSingleShot(kSkipWindow, [this] {
        auto keep = std::move(skipNextToolbarTimer_);
        skipNextToolbar_ = false;
        if (mounted_ && selectionToolbarShown_) Q_EMIT menusChanged();
    });
}

std::optional<editor_menus::ToolbarPlacement> RichDocEditorState::selectionToolbarPlacement() const {
    if (!mounted_ || !selectionToolbarShown_ || !selectionToolbarRect_ || !overlayRect_) return std::nullopt;
    const QRectF r(toOverlay(selectionToolbarRect_->topLeft()), selectionToolbarRect_->size());
    return editor_menus::placeSelectionToolbar(overlayRect_->size(), r, selectionToolbarExpanded_,
                                               selectionToolbarSubmenu_);
}

bool RichDocEditorState::aiWritingAvailable() const {
    return kEditorAiActionsBuilt && AiService::instance().provider() != nullptr && !params_.noteHasPassword;
}

QList<RichDocEditorState::ToolbarButton> RichDocEditorState::selectionToolbarFirstRow() const {
    using namespace detail_rich_doc_editor_toolbar;
    const WysActiveFormatting f = params_.controller ? params_.controller->activeFormatting() : WysActiveFormatting();
    const bool armed = formatPainter_->isFormatPainterArmed();
    const bool locked = formatPainter_->isFormatPainterLocked();
    const ActiveStyles styles = getActiveStylesAtSelection();
    QList<ToolbarButton> row;
    QString painterTip = tr2("Format Painter", "格式刷");
    if (locked) painterTip += QStringLiteral(" (ESC)");
    row << ToolbarButton{QStringLiteral("painter"), armed ? QStringLiteral("brush_filled") : QStringLiteral("brush"),
                         painterTip, armed};
    row << ToolbarButton{QStringLiteral("clearFormatting"), QStringLiteral("format_clear"),
                         tr2("Clear Formatting", "清除格式")};
    if (aiWritingAvailable()) {
        row << ToolbarButton{QStringLiteral("ai"), QStringLiteral("sparkles"), tr2("AI Writing", "AI 写作"),
                             selectionToolbarSubmenu_ == QLatin1String("ai")};
    }
    ToolbarButton size{QStringLiteral("fontSize"), {}, tr2("Font Size", "字号")};
    size.gapBefore = aiWritingAvailable() ? 6 : 0;
    row << size;
    ToolbarButton bold{QStringLiteral("bold"), QStringLiteral("format_bold"), tr2("Bold", "加粗"), f.isBold};
    bold.gapBefore = 4;
    row << bold;
    row << ToolbarButton{QStringLiteral("italic"), QStringLiteral("format_italic"), tr2("Italic", "斜体"), f.isItalic};
    ToolbarButton highlight{QStringLiteral("highlight"), QStringLiteral("marker"), tr2("Highlight", "高亮"),
                            selectionToolbarSubmenu_ == QLatin1String("highlight")};
    highlight.barHex = styles.highlightHex.value_or(lastHighlightColorHex_.value_or(QString()));
    row << highlight;
    ToolbarButton text{QStringLiteral("textColor"), QStringLiteral("format_color_text"),
                       tr2("Selected Text Color", "选中文字颜色"),
                       selectionToolbarSubmenu_ == QLatin1String("textColor")};
    text.barHex = styles.textColorHex.value_or(lastTextColorHex_.value_or(QString()));
    row << text;
    row << ToolbarButton{QStringLiteral("link"), QStringLiteral("link"), tr2("Link", "超链接")};
    ToolbarButton more{QStringLiteral("more"),
                       selectionToolbarExpanded_ ? QStringLiteral("expand_less") : QStringLiteral("chevron_right"),
                       selectionToolbarExpanded_ ? tr2("Collapse", "收起") : tr2("More", "更多")};
    more.gapBefore = 4;
    row << more;
    return row;
}

QList<RichDocEditorState::ToolbarButton> RichDocEditorState::selectionToolbarSecondRow() const {
    using namespace detail_rich_doc_editor_toolbar;
    QList<ToolbarButton> row;
    if (!selectionToolbarExpanded_) return row;
    const WysActiveFormatting f = params_.controller ? params_.controller->activeFormatting() : WysActiveFormatting();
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
    const QString align = getActiveAlignAtSelection().value_or(QStringLiteral("left"));
    const QString alignIcon = align == QLatin1String("center")    ? QStringLiteral("align_center")
                              : align == QLatin1String("right")   ? QStringLiteral("align_right")
                              : align == QLatin1String("justify") ? QStringLiteral("align_justify")
                                                                  : QStringLiteral("align_left");
    ToolbarButton alignBtn{QStringLiteral("align"), alignIcon, QStringLiteral("Align"),
                           selectionToolbarSubmenu_ == QLatin1String("align")};
    alignBtn.gapBefore = 4;
    row << alignBtn;
    if (overlayRect_ && overlayRect_->width() < 500) {
        ToolbarButton all{QStringLiteral("selectAll"), QStringLiteral("select_all"), tr2("Select All", "全选")};
        all.gapBefore = 4;
        row << all;
        row << ToolbarButton{QStringLiteral("pastePlain"), QStringLiteral("text_fields"),
                             tr2("Paste Plain Text", "粘贴纯文本")};
    }
    return row;
}

void RichDocEditorState::runToolbarAction(const QString& id) {
    WysController* c = params_.controller;
    auto rebuild = [this] {
        if (selectionToolbarShown_) Q_EMIT menusChanged();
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
            toggleInlineAttribution(attr);
        }
        setSkipNextToolbar();
    };
    if (id == QLatin1String("painter")) {
        formatPainter_->tapFormatPainter();
        rebuild();
        setSkipNextToolbar();
    } else if (id == QLatin1String("clearFormatting")) {
        clearInlineFormatting();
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
            insertLink();
        }
        setSkipNextToolbar();
    } else if (id == QLatin1String("more")) {
        selectionToolbarExpanded_ = !selectionToolbarExpanded_;
        if (!selectionToolbarExpanded_) selectionToolbarSubmenu_.clear();
        rebuild();
    } else if (id == QLatin1String("copy") || id == QLatin1String("cut") || id == QLatin1String("paste") ||
               id == QLatin1String("pastePlain")) {
        QCoro::Task<> task = id == QLatin1String("copy")    ? (c ? c->copy() : copySelectionToClipboardFromContextMenu())
                             : id == QLatin1String("cut")   ? (c ? c->cut() : cutSelectionToClipboardFromContextMenu())
                             : id == QLatin1String("paste") ? (c ? c->paste() : pasteFromClipboardFromContextMenu())
                                                            : (c ? c->pasteAsPlainText() : pasteAsPlainText());
        Q_UNUSED(task)
        setSkipNextToolbar();
    } else if (id == QLatin1String("selectAll")) {
        if (c) {
            c->selectAll();
        } else {
            const auto first = getFirstBodyPosition();
            const auto last = getLastBodyPosition();
            if (first && last) setSelection(docedit::DocumentSelection{*first, *last});
        }
        setSkipNextToolbar();
    } else if (id.startsWith(QLatin1String("align:"))) {
        setBlockAlign(id.mid(6));
        selectionToolbarSubmenu_.clear();
        rebuild();
    } else if (id.startsWith(QLatin1String("highlight:")) || id.startsWith(QLatin1String("textColor:"))) {
        // "highlight:FFEB3B" applies a swatch, "highlight:" clears.
        const bool isHighlight = id.startsWith(QLatin1String("highlight:"));
        const QString hex = id.mid(id.indexOf(QLatin1Char(':')) + 1);
        const std::optional<QString> value = hex.isEmpty() ? std::nullopt : std::optional<QString>(hex);
        if (isHighlight) {
            applyHighlightFromMenu(value);
        } else {
            applyTextColorFromMenu(value);
        }
        selectionToolbarSubmenu_.clear();
        setSkipNextToolbar();
        rebuild();
    }
}

void RichDocEditorState::applyHighlightFromMenu(const std::optional<QString>& hex) {
    if (hex) {
        lastHighlightColorHex_ = *hex;
        editor_menus::pushRecentColor(recentHighlightColors_, *hex);
    }
    if (params_.controller) return params_.controller->highlight(hex);
    if (hex) return toggleColorAttribution(std::make_shared<docedit::QvHighlightAttribution>(*hex));
    removeAttributionOfType(QStringLiteral("highlight"));
}

void RichDocEditorState::applyTextColorFromMenu(const std::optional<QString>& hex) {
    if (hex) {
        lastTextColorHex_ = *hex;
        editor_menus::pushRecentColor(recentTextColors_, *hex);
    }
    if (params_.controller) return params_.controller->textColor(hex);
    if (hex) return toggleColorAttribution(std::make_shared<docedit::QvTextColorAttribution>(*hex));
    removeAttributionOfType(QStringLiteral("text_color"));
}

void RichDocEditorState::toggleTextColorLastUsed() {
    const QString hex = lastTextColorHex_.value_or(blocks::kDefaultTextColor);
    lastTextColorHex_ = hex;
    editor_menus::pushRecentColor(recentTextColors_, hex);
    toggleColorAttribution(std::make_shared<docedit::QvTextColorAttribution>(hex));
}

void RichDocEditorState::toggleHighlightLastUsed() {
    const QString hex = lastHighlightColorHex_.value_or(blocks::kDefaultHighlightColor);
    lastHighlightColorHex_ = hex;
    editor_menus::pushRecentColor(recentHighlightColors_, hex);
    toggleColorAttribution(std::make_shared<docedit::QvHighlightAttribution>(hex));
}

RichDocEditorState::ActiveStyles RichDocEditorState::getActiveStylesAtSelection() const {
    using namespace detail_rich_doc_editor_toolbar;
    ActiveStyles out;
    const auto sel = getCurrentSelection();
    if (!sel || !document_ || !sel->extent.position.isText()) return out;
    const auto* node = docedit::asText(document_->nodeById(sel->extent.nodeId));
    if (!node || node->text().isEmpty()) return out;
    const int len = node->text().length();
    int index = sel->extent.position.offset;
    if (sel->isCollapsed()) {
        index = index == 0 ? 0 : index - 1;
    } else if (sel->base.nodeId == sel->extent.nodeId && sel->base.position.isText()) {
        index = std::min(sel->base.position.offset, sel->extent.position.offset);
    }
    index = std::clamp(index, 0, len - 1);
    for (const auto& a : node->text().attributionsAt(index)) {
        if (const auto* h = dynamic_cast<const docedit::QvHighlightAttribution*>(a.get())) {
            out.highlightHex = withoutHash(h->color());
        } else if (const auto* t = dynamic_cast<const docedit::QvTextColorAttribution*>(a.get())) {
            out.textColorHex = withoutHash(t->color());
        } else if (const auto* s = dynamic_cast<const docedit::QvFontSizeAttribution*>(a.get())) {
            out.fontScale = s->scale();
        }
    }
    return out;
}

std::optional<QString> RichDocEditorState::getActiveAlignAtSelection() const {
    const auto sel = getCurrentSelection();
    if (!sel || !document_) return std::nullopt;
    const int a = document_->indexOf(sel->base.nodeId);
    const int b = document_->indexOf(sel->extent.nodeId);
    if (a < 0 || b < 0) return std::nullopt;
    std::optional<QString> answer;
    const auto& all = document_->nodes();
    for (int i = std::min(a, b); i <= std::max(a, b); ++i) {
        const auto* p = docedit::nodeAs<docedit::ParagraphNode>(all.at(i));
        if (!p) continue;
        const QVariant v = p->metadata().value(QStringLiteral("textAlign"));
        const QString align = v.typeId() == QMetaType::QString ? v.toString() : QStringLiteral("left");
        if (!answer) {
            answer = align;
        } else if (*answer != align) {
            return std::nullopt;
        }
    }
    return answer;
}

double RichDocEditorState::fontSizeHeadingFactor() const {
    const auto sel = getCurrentSelection();
    if (!sel || !document_) return 1.0;
    const auto node = document_->nodeById(sel->extent.nodeId);
    if (!node) return 1.0;
    static const std::pair<const char*, double> kFactors[] = {
        {"header1", 2.0}, {"header2", 1.5}, {"header3", 1.25}, {"header4", 1.125}};
    for (const auto& [name, factor] : kFactors) {
        if (doc_codec::blockTypeIs(*node, QLatin1String(name))) return factor;
    }
    // The app's headings carry their level, not "headerN": the factor is the
    // size they are drawn at, so the label and a chosen size agree with it.
    if (const auto level = headingLevelOf(*node); level && runtimeFontSize_ > 0)
        return headingSizeForLevel(*level) / runtimeFontSize_;
    return 1.0;
}

double RichDocEditorState::shownFontSize() const {
    return getActiveStylesAtSelection().fontScale.value_or(1.0) * runtimeFontSize_ * fontSizeHeadingFactor();
}

void RichDocEditorState::chooseFontSize(double size) {
    const double base = runtimeFontSize_ * fontSizeHeadingFactor();
    if (base <= 0) return;
    const double scale = size / base;
    if (params_.controller) {
        params_.controller->fontSize(scale);
    } else if (std::abs(scale - 1.0) >= 0.01) {
        toggleColorAttribution(std::make_shared<docedit::QvFontSizeAttribution>(scale));
    } else {
        removeAttributionOfType(QStringLiteral("font_size"));
    }
    setSkipNextToolbar();
}

QColor RichDocEditorState::menuPaperColor() const {
    return params_.paperColorHex.isEmpty() ? QColor(Qt::white) : colorFromHex(params_.paperColorHex, Qt::white);
}

QColor RichDocEditorState::menuInkColor() const { return inkColorFor(params_.paperColorHex, params_.fontColorHex); }
