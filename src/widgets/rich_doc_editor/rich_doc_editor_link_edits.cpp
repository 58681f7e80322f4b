// What the user does with a link that exists: rewrite its text or target,
// remove it keeping the text, delete the linked text, and open it.
#include "widgets/rich_doc_editor/rich_doc_editor_links.h"

#include "core/doc_editor/edit_requests.h"
#include "core/links/link_edits.h"
#include "core/links/link_opening.h"
#include "core/links/link_syntax.h"
#include "platform/clipboard.h"
#include "utils/bilingual.h"
#include "widgets/rich_doc_editor/editor_context.h"
#include "widgets/rich_doc_editor/rich_doc_editor_params.h"
#include "widgets/rich_doc_editor/text_replace.h"

#include <QtCore/QPointer>

namespace detail_rich_doc_editor_link_edits {

using namespace docedit;

void replaceAndPlaceCaret(EditorContext& context, const NodePtr& node, const AttributedText& text, int caret) {
    context.execute(RequestBatch{
        request<ReplaceNodeRequest>(node->id(), cloneTextNodeWithNewText(node, text)),
        request<ChangeSelectionRequest>(
            DocumentSelection::collapsed(DocumentPosition::text(node->id(), caret, TextAffinity::Downstream)),
            reason::kUserInteraction)});
}

void rewriteNativeLinkSpan(EditorContext& context, const docedit::NodePtr& node,
                           const QString& visible, const docedit::AttributionPtr& link,
                           EditorLinks::LinkRange range) {
    const auto* textNode = docedit::asText(node);
    if (!context.document() || !textNode || textNode->text().isEmpty()) return;
    const auto& text = textNode->text();
    const int s = std::clamp(range.start, 0, text.length());
    const int e = std::clamp(range.end, 0, text.length() - 1);
    if (e < s) return;
    const docedit::AttributedText rewritten = links::rewriteLinkRange(text, s, e, visible, link);
    replaceAndPlaceCaret(context, node, rewritten, s + int(visible.size()));
}

}  // namespace detail_rich_doc_editor_link_edits

const docedit::AttributionPtr& EditorLinks::wikiSyntaxAttr() { return links::sharedWikiSyntax(); }

std::shared_ptr<const docedit::LinkAttribution> EditorLinks::linkAtIndex(const docedit::AttributedText& text,
                                                                         int index) {
    if (index < 0 || index >= text.length()) return nullptr;
    for (const auto& a : text.attributionsAt(index)) {
        if (auto link = std::dynamic_pointer_cast<const docedit::LinkAttribution>(a)) return link;
    }
    return nullptr;
}

std::optional<EditorLinks::LinkSpan> EditorLinks::findUniversalLinkSpanAtOffset(
    const docedit::AttributedText& text, int offset) {
    if (text.isEmpty()) return std::nullopt;
    const int at = std::clamp(offset, 0, text.length() - 1);
    std::optional<LinkSpan> first;
    for (const auto& span : text.spans()) {
        if (span.start > at || span.end < at) continue;
        const bool web = dynamic_cast<const docedit::LinkAttribution*>(span.attribution.get()) != nullptr;
        const bool wiki = dynamic_cast<const docedit::WikiLinkAttribution*>(span.attribution.get()) != nullptr;
        if (!web && !wiki) continue;
        if (wiki) return LinkSpan{span.attribution, span.start, span.end};
        if (!first) first = LinkSpan{span.attribution, span.start, span.end};
    }
    return first;
}

void EditorLinks::replaceNativeWebLinkSpanInParagraph(const docedit::NodePtr& node, const QString& text,
                                                      const QString& target, LinkRange range) {
    detail_rich_doc_editor_link_edits::rewriteNativeLinkSpan(context_, node, text,
                                                             std::make_shared<docedit::LinkAttribution>(target), range);
}

void EditorLinks::replaceNativeWikiLinkSpanInParagraph(const docedit::NodePtr& node, const QString& text,
                                                       const QString& target, LinkRange range) {
    detail_rich_doc_editor_link_edits::rewriteNativeLinkSpan(context_, node, text,
                                                             std::make_shared<docedit::WikiLinkAttribution>(target), range);
}

void EditorLinks::removeUniversalLinkAtNodeRange(const docedit::NodePtr& node, LinkRange range) {
    const auto* textNode = docedit::asText(node);
    if (!context_.document() || !textNode || textNode->text().isEmpty()) return;
    const auto& text = textNode->text();
    const int s = std::clamp(range.start, 0, text.length());
    const int e = std::clamp(range.end, 0, text.length() - 1);
    if (e < s) return;
    detail_rich_doc_editor_link_edits::replaceAndPlaceCaret(context_, node, links::removeLinksInRange(text, s, e), s);
}

void EditorLinks::deleteUniversalLinkAtNodeRange(const docedit::NodePtr& node, LinkRange range) {
    const auto* textNode = docedit::asText(node);
    if (!context_.document() || !textNode || textNode->text().isEmpty()) return;
    const int n = textNode->text().length();
    const int a = std::clamp(range.start, 0, n);
    const int b = std::clamp(range.end + 1, 0, n);
    if (a >= b) return;
    const QString id = node->id();
    context_.execute(docedit::RequestBatch{
        docedit::request<docedit::DeleteContentRequest>(
            docedit::DocumentRange{docedit::DocumentPosition::text(id, a), docedit::DocumentPosition::text(id, b)}),
        docedit::request<docedit::ChangeSelectionRequest>(
            docedit::DocumentSelection::collapsed(docedit::DocumentPosition::text(id, a)),
            docedit::reason::kUserInteraction)});
}

void EditorLinks::replaceLinkInRange(const docedit::NodePtr& node, int start, int end,
                                     const QString& replacement) {
    const auto* paragraph = docedit::nodeAs<docedit::ParagraphNode>(node);
    if (!paragraph) return;
    const QString text = paragraph->text().text();
    if (start < 0 || start >= end || end > text.size()) return;
    host_.rewriteParagraph(*paragraph, text.left(start) + replacement + text.mid(end),
                           docedit::DocumentSelection::collapsed(docedit::DocumentPosition::text(
                               paragraph->id(), start + int(replacement.size()), docedit::TextAffinity::Downstream)));
    QPointer<EditorLinks> self(this);
    context_.addPostFrameCallback([self] {
        if (self) self->context_.requestRebuild();
    });
}

QCoro::Task<bool> EditorLinks::openExternalUrl(QString url, bool allowLocalFile) {
    links::LinkOpenHooks hooks;
    auto opener = context_.params().openAttachment;
    if (opener) {
        hooks.openAttachment = [opener](QString ref) -> QCoro::Task<> {
            co_await opener(ref, QString(), std::nullopt);
        };
    }
    hooks.confirmOpenFile = confirmOpenLocalFile;
    const auto files = allowLocalFile ? links::LocalFileOpening::afterConfirmation : links::LocalFileOpening::refuse;
    auto opening = links::openLinkTarget(url, files, std::move(hooks));
    const bool opened = co_await std::move(opening);
    co_return opened;
}

// ---- Link menus -----------------------------------------------------------------

void EditorLinks::showWebLinkMenu(const QString& url, const QPointF& globalPos, const docedit::NodePtr& node,
                                  LinkRange range) {
    using editor_menus::MenuRow;
    if (!node) return;
    hoverLinkTimer_.reset();
    dismissLinkPreview();
    const bool file = url.startsWith(QLatin1String("file:"));
    LinkMenu menu{true, url, node->id(), range, globalPos + QPointF(0, 15), {}};
    menu.rows = {
        MenuRow::action(QStringLiteral("launch"),
                        file ? bilingual(QStringLiteral("Open File"), QStringLiteral("打开文件"))
                             : bilingual(QStringLiteral("Open Web Page"), QStringLiteral("打开网页")),
                        file ? QStringLiteral("folder_open") : QStringLiteral("public")),
        MenuRow::action(QStringLiteral("edit"), bilingual(QStringLiteral("Edit Link"), QStringLiteral("编辑链接")),
                        QStringLiteral("edit")),
        MenuRow::action(QStringLiteral("copy"), bilingual(QStringLiteral("Copy Address"), QStringLiteral("复制地址")),
                        QStringLiteral("content_copy")),
        MenuRow::action(QStringLiteral("remove"), bilingual(QStringLiteral("Remove Link"), QStringLiteral("移除链接")),
                        QStringLiteral("link_off")),
        MenuRow::action(QStringLiteral("delete"), bilingual(QStringLiteral("Delete Link"), QStringLiteral("删除链接")),
                        QStringLiteral("delete_outline")),
    };
    linkMenu_ = std::move(menu);
    Q_EMIT linkMenuChanged();
}

void EditorLinks::showLinkMenu(const QString& target, const QPointF& globalPos, const docedit::NodePtr& node,
                               LinkRange range) {
    using editor_menus::MenuRow;
    if (!node) return;
    hoverLinkTimer_.reset();
    dismissLinkPreview();
    LinkMenu menu{false, target, node->id(), range, globalPos + QPointF(0, 15), {}};
    menu.rows = {
        MenuRow::action(QStringLiteral("jump"), bilingual(QStringLiteral("Jump to: "), QStringLiteral("跳转: ")) + target,
                        QStringLiteral("north_east")),
        MenuRow::action(QStringLiteral("change_target"),
                        bilingual(QStringLiteral("Edit Link"), QStringLiteral("修改链接")), QStringLiteral("edit")),
        MenuRow::action(QStringLiteral("copy"), bilingual(QStringLiteral("Copy Link"), QStringLiteral("复制链接")),
                        QStringLiteral("content_copy")),
        MenuRow::action(QStringLiteral("remove"), bilingual(QStringLiteral("Remove Link"), QStringLiteral("移除链接")),
                        QStringLiteral("link_off")),
        MenuRow::action(QStringLiteral("delete"), bilingual(QStringLiteral("Delete Link"), QStringLiteral("删除链接")),
                        QStringLiteral("delete_outline")),
    };
    linkMenu_ = std::move(menu);
    Q_EMIT linkMenuChanged();
}

void EditorLinks::closeLinkMenu(const std::optional<QString>& chosen) {
    if (!linkMenu_) return;
    const LinkMenu menu = *std::exchange(linkMenu_, std::nullopt);
    Q_EMIT linkMenuChanged();
    if (!chosen || !context_.document()) return;
    const docedit::NodePtr node = context_.document()->nodeById(menu.nodeId);
    if (!node) return;
    const QString& id = *chosen;
    if (id == QLatin1String("launch")) {
        auto opening = openExternalUrl(menu.link, true);
    } else if (id == QLatin1String("jump")) {
        if (context_.params().onLinkClick) context_.params().onLinkClick(menu.link);
    } else if (id == QLatin1String("edit")) {
        auto editing = editWebLink(node, menu.range);
    } else if (id == QLatin1String("change_target")) {
        auto editing = editLinkTarget(node, menu.range, menu.link);
    } else if (id == QLatin1String("copy")) {
        Clipboard::instance().trySetText(menu.web ? menu.link : QStringLiteral("[[") + menu.link + QStringLiteral("]]"));
    } else if (id == QLatin1String("remove")) {
        removeUniversalLinkAtNodeRange(node, menu.range);
    } else if (id == QLatin1String("delete")) {
        deleteUniversalLinkAtNodeRange(node, menu.range);
    }
}

QCoro::Task<> EditorLinks::editWebLink(docedit::NodePtr node, LinkRange range) {
    QPointer<EditorLinks> self(this);
    const auto* textNode = docedit::asText(node);
    if (!textNode) co_return;
    const auto& text = textNode->text();
    const auto span = findUniversalLinkSpanAtOffset(text, range.start);
    const auto* web = span ? dynamic_cast<const docedit::LinkAttribution*>(span->attribution.get()) : nullptr;
    if (!web) {
        // Markdown link text: select it whole and let the command pre-fill.
        const QString raw = text.text();
        const int open = int(raw.lastIndexOf(QLatin1Char('['), range.start));
        const int close = int(raw.indexOf(QLatin1Char(')'), range.end));
        if (open < 0 || close < 0 || !context_.document()) co_return;
        context_.execute(docedit::RequestBatch{docedit::request<docedit::ChangeSelectionRequest>(
            docedit::DocumentSelection{docedit::DocumentPosition::text(node->id(), open),
                                       docedit::DocumentPosition::text(node->id(), close + 1,
                                                                       docedit::TextAffinity::Downstream)},
            docedit::reason::kUserInteraction)});
        context_.addPostFrameCallback([self] {
            if (self && self->context_.mounted()) self->host_.insertUniversalLink();
        });
        co_return;
    }
    const QString visible = text.text().mid(span->start, span->end - span->start + 1);
    const QString url = web->url();
    const LinkRange spanRange{span->start, span->end};
    auto dialog = showUniversalLinkDialog(visible, url);
    const auto result = co_await std::move(dialog);
    if (!self || !result || !context_.document()) co_return;
    // The node as it is now: typing may have gone on behind the dialog.
    node = context_.document()->nodeById(node->id());
    if (!docedit::asText(node)) co_return;
    if (result->type == QLatin1String("wiki"))
        replaceNativeWikiLinkSpanInParagraph(node, result->text, result->target, spanRange);
    else
        replaceNativeWebLinkSpanInParagraph(node, result->text, result->target, spanRange);
}

QCoro::Task<> EditorLinks::editLinkTarget(docedit::NodePtr node, LinkRange range, QString target) {
    QPointer<EditorLinks> self(this);
    const auto* textNode = docedit::asText(node);
    if (!textNode || textNode->text().isEmpty()) co_return;
    const auto& text = textNode->text();
    const QString raw = text.text();
    const int n = text.length();
    std::optional<EditorLinks::LinkSpan> span;
    if (range.start >= 0 && range.start < n) span = findUniversalLinkSpanAtOffset(text, range.start);
    const auto* wiki = span ? dynamic_cast<const docedit::WikiLinkAttribution*>(span->attribution.get()) : nullptr;
    QString display;
    QString initialTarget;
    int bracketStart = -1;
    int bracketEnd = -1;
    LinkRange spanRange;
    if (wiki) {
        initialTarget = wiki->target().isEmpty() ? target : wiki->target();
        const int s = std::clamp(span->start, 0, n);
        const int e = std::clamp(span->end, 0, n - 1);
        spanRange = {s, e};
        const QString visible = raw.mid(s, e - s + 1);
        display = visible == initialTarget ? QString() : visible;
    } else {
        bracketStart = int(raw.lastIndexOf(QStringLiteral("[["), std::clamp(range.start, 0, n)));
        bracketEnd = int(raw.indexOf(QStringLiteral("]]"), std::clamp(range.end, 0, n)));
        if (bracketStart < 0 || bracketEnd < 0 || bracketEnd < bracketStart) co_return;
        const QString source = raw.mid(bracketStart, bracketEnd + 2 - bracketStart);
        if (source.size() >= 4) {
            const QString inner = source.mid(2, source.size() - 4);
            const int bar = int(inner.indexOf(QLatin1Char('|')));
            initialTarget = bar < 0 ? inner : inner.left(bar);
            display = bar < 0 ? QString() : inner.mid(bar + 1);
        }
    }
    auto dialog = showUniversalLinkDialog(display, initialTarget,
                                          bilingual(QStringLiteral("Edit Link"), QStringLiteral("修改链接")));
    const auto result = co_await std::move(dialog);
    if (!self || !result || !context_.document()) co_return;
    node = context_.document()->nodeById(node->id());
    if (!docedit::asText(node)) co_return;
    const QString t = result->target.trimmed();
    const QString x = result->text.trimmed();
    if (t.isEmpty()) co_return;
    if (wiki) {
        if (result->type == QLatin1String("wiki"))
            replaceNativeWikiLinkSpanInParagraph(node, x.isEmpty() ? t : x, t, spanRange);
        else
            replaceNativeWebLinkSpanInParagraph(node, x.isEmpty() ? t : x, t, spanRange);
        co_return;
    }
    replaceLinkInRange(node, bracketStart, bracketEnd + 2,
                       x.isEmpty() ? QStringLiteral("[[") + t + QStringLiteral("]]")
                                   : QStringLiteral("[[") + t + QLatin1Char('|') + x + QStringLiteral("]]"));
}
