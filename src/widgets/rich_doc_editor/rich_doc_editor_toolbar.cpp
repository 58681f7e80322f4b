// What the selection toolbar and the context menu reflect and apply: the
// active styles and alignment, the font size, and the last and recent
// colours they share.
#include "core/blocks/text_style_palettes.h"
#include "core/doc_codec/meta_values.h"
#include "core/ai/ai_service.h"
#include "widgets/rich_doc_editor/rich_doc_editor_selection_toolbar.h"
#include "widgets/rich_doc_editor/rich_doc_editor_state.h"
#include "widgets/rich_doc_editor/wys_controller.h"

#include <cmath>
#include <utility>

namespace detail_rich_doc_editor_toolbar {

QString withoutHash(const QString& hex) { return hex.startsWith(QLatin1Char('#')) ? hex.mid(1) : hex; }

}  // namespace detail_rich_doc_editor_toolbar

bool RichDocEditorState::aiWritingAvailable() const {
    return kEditorAiActionsBuilt && AiService::instance().provider() != nullptr && !params_.noteHasPassword;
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
    selectionToolbar_->setSkipNextToolbar();
}

QColor RichDocEditorState::menuPaperColor() const {
    return params_.paperColorHex.isEmpty() ? QColor(Qt::white) : colorFromHex(params_.paperColorHex, Qt::white);
}

QColor RichDocEditorState::menuInkColor() const { return inkColorFor(params_.paperColorHex, params_.fontColorHex); }
