// Cards over hovered links: the pointer resting on a link shows its address,
// or a preview of the linked note. The pointer layer calls onLinkHover; the
// delays run on the editor's timer source.
#include "widgets/rich_doc_editor/rich_doc_editor_links.h"

#include "core/links/link_hover.h"
#include "widgets/rich_doc_editor/editor_context.h"
#include "widgets/rich_doc_editor/editor_layout_port.h"
#include "widgets/rich_doc_editor/rich_doc_editor_params.h"

#include <QtCore/QPointer>

std::optional<EditorLinks::LinkHit> EditorLinks::linkHitAround(const docedit::NodePtr& node, int offset) {
    const auto* textNode = docedit::asText(node);
    if (!textNode) return std::nullopt;
    const auto& text = textNode->text();
    auto check = [&](int i) -> std::optional<LinkHit> {
        if (i < 0 || i >= text.length()) return std::nullopt;
        std::optional<LinkHit> web;
        for (const auto& span : text.spans()) {
            if (span.start > i || span.end < i) continue;
            if (const auto* w = dynamic_cast<const docedit::WikiLinkAttribution*>(span.attribution.get()))
                return LinkHit{QStringLiteral("wiki"), w->target(), node, {span.start, span.end}};
            if (const auto* l = dynamic_cast<const docedit::LinkAttribution*>(span.attribution.get()); l && !web)
                web = LinkHit{QStringLiteral("web"), l->url(), node, {span.start, span.end}};
        }
        return web;
    };
    if (auto hit = check(offset)) return hit;
    if (offset > 0) {
        if (auto hit = check(offset - 1)) return hit;
    }
    if (offset + 1 < text.length()) return check(offset + 1);
    return std::nullopt;
}

std::optional<EditorLinks::LinkHit> EditorLinks::getLinkAt(const QPointF& globalPos) const {
    EditorLayoutPort* layout = context_.layoutPort();
    if (!layout || !context_.document() || !layout->editorGlobalRect()) return std::nullopt;
    const auto position = layout->positionAtGlobal(globalPos);
    if (!position || !position->position.isText()) return std::nullopt;
    return linkHitAround(context_.document()->nodeById(position->nodeId), position->position.offset);
}

QString EditorLinks::extractHoverLinkDisplayText(const LinkHit& hit) {
    // List items and tasks show the address alone.
    const auto* p = docedit::nodeAs<docedit::ParagraphNode>(hit.node);
    if (!p || p->text().isEmpty()) return {};
    const int n = p->text().length();
    const int s = std::clamp(hit.range.start, 0, n - 1);
    const int e = std::clamp(hit.range.end, 0, n - 1);
    if (e < s) return {};
    return p->text().text().mid(s, e - s + 1);
}

void EditorLinks::onLinkHover(const QPointF& globalPos) {
    if (linkMenu_) return;
    const auto hit = getLinkAt(globalPos);
    isPointerOverLink_ = hit.has_value();
    if (!hit) {
        hoverLinkTimer_.reset();
        hoveredLinkTarget_.reset();
        if (linkCard_) dismissLinkPreview();
        return;
    }
    if (hoveredLinkTarget_ == hit->target) return;
    const bool wiki = hit->type == QLatin1String("wiki");
    const QString label =
        links::buildHoverLinkTooltipLabel(extractHoverLinkDisplayText(*hit), hit->target, hit->type);
    const QString icon = wiki ? QStringLiteral("account_tree") : QStringLiteral("open_in_new");
    hoveredLinkTarget_ = hit->target;
    const quint64 seq = ++hoverSeq_;
    const QString target = hit->target;
    const std::chrono::milliseconds delay(wiki ? 600 : 350);
    hoverLinkTimer_ = context_.timers().startSingleShot(delay, [this, seq, wiki, target, label, icon, globalPos] {
        auto keep = std::move(hoverLinkTimer_);
        if (!context_.mounted() || seq != hoverSeq_) return;
        if (!wiki) {
            showLinkTooltipOverlay(label, globalPos, icon);
            return;
        }
        auto showing = showWikiLinkCard(seq, target, globalPos, label);
    });
}

void EditorLinks::onPointerLeft() {
    if (linkMenu_) return;
    isPointerOverLink_ = false;
    hoverLinkTimer_.reset();
    ++hoverSeq_;
    dismissLinkPreview();
}

QCoro::Task<> EditorLinks::showWikiLinkCard(quint64 seq, QString target, QPointF globalPos, QString label) {
    QPointer<EditorLinks> self(this);
    std::optional<QString> content;
    QStringList tags;
    try {
        if (context_.params().queryNoteContentForPreview) {
            auto querying = context_.params().queryNoteContentForPreview(target);
            content = co_await std::move(querying);
        }
        if (!self) co_return;
        if (context_.params().queryNoteTagsForPreview) {
            auto querying = context_.params().queryNoteTagsForPreview(target);
            tags = co_await std::move(querying);
        }
    } catch (const std::exception& e) {
        qDebug().noquote() << "[LinkPreview] query failed:" << e.what();
        content.reset();
    }
    // A later hover or a closed view makes this answer stale.
    if (!self || !context_.mounted() || seq != hoverSeq_ || hoveredLinkTarget_ != target) co_return;
    if (!content) {
        showLinkTooltipOverlay(label, globalPos, QStringLiteral("account_tree"));
        co_return;
    }
    showLinkPreviewOverlay(target, globalPos, *content, tags.mid(0, 8));
}

void EditorLinks::showLinkTooltipOverlay(const QString& label, const QPointF& globalPos, const QString& icon) {
    if (!context_.mounted()) return;
    dismissLinkPreview();
    if (linkMenu_) return;
    const QSizeF view = host_.overlayRect() ? host_.overlayRect()->size() : QSizeF();
    LinkCard card;
    card.label = label;
    card.icon = icon;
    card.topLeft = links::placeLinkTooltip(host_.toOverlay(globalPos), view);
    linkCard_ = card;
    Q_EMIT linkCardChanged();
}

void EditorLinks::showLinkPreviewOverlay(const QString& target, const QPointF& globalPos,
                                         const QString& content, const QStringList& tags) {
    if (!context_.mounted()) return;
    dismissLinkPreview();
    if (linkMenu_) return;
    const QSizeF view = host_.overlayRect() ? host_.overlayRect()->size() : QSizeF();
    LinkCard card;
    card.preview = true;
    card.icon = QStringLiteral("link");
    card.target = target;
    card.content = links::prepareLinkPreviewContent(content);
    card.tags = tags;
    card.topLeft = links::placeLinkPreview(host_.toOverlay(globalPos), view);
    linkCard_ = card;
    Q_EMIT linkCardChanged();
}

void EditorLinks::dismissLinkPreview() {
    hoveredLinkTarget_.reset();
    if (!linkCard_) return;
    linkCard_.reset();
    Q_EMIT linkCardChanged();
}

bool EditorLinks::openLinkMenuAt(const QPointF& globalPos) {
    const auto hit = getLinkAt(globalPos);
    if (!hit) return false;
    if (hit->type == QLatin1String("wiki"))
        showLinkMenu(hit->target, globalPos, hit->node, hit->range);
    else
        showWebLinkMenu(hit->target, globalPos, hit->node, hit->range);
    return true;
}

bool EditorLinks::followLinkAt(const QPointF& globalPos) {
    const auto hit = getLinkAt(globalPos);
    if (!hit) return false;
    hoverLinkTimer_.reset();
    dismissLinkPreview();
    if (hit->type == QLatin1String("wiki")) {
        if (context_.params().onLinkClick) context_.params().onLinkClick(hit->target);
    } else {
        // A click never opens a local file: that takes the menu's Open File.
        auto opening = openExternalUrl(hit->target);
    }
    return true;
}
