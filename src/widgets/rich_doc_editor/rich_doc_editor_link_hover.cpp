// Cards over hovered links: the pointer resting on a link shows its address,
// or a preview of the linked note. The pointer layer calls onLinkHover; the
// delays run on the editor's timer source.
#include "widgets/rich_doc_editor/rich_doc_editor_state.h"

#include "core/links/link_hover.h"

#include <QtCore/QPointer>

std::optional<RichDocEditorState::LinkHit> RichDocEditorState::linkHitAround(const docedit::NodePtr& node,
                                                                              int offset) {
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

std::optional<RichDocEditorState::LinkHit> RichDocEditorState::getLinkAt(const QPointF& globalPos) const {
    if (!layoutPort_ || !document_ || !layoutPort_->editorGlobalRect()) return std::nullopt;
    const auto position = layoutPort_->positionAtGlobal(globalPos);
    if (!position || !position->position.isText()) return std::nullopt;
    return linkHitAround(document_->nodeById(position->nodeId), position->position.offset);
}

QString RichDocEditorState::extractHoverLinkDisplayText(const LinkHit& hit) {
    // List items and tasks show the address alone.
    const auto* p = docedit::nodeAs<docedit::ParagraphNode>(hit.node);
    if (!p || p->text().isEmpty()) return {};
    const int n = p->text().length();
    const int s = std::clamp(hit.range.start, 0, n - 1);
    const int e = std::clamp(hit.range.end, 0, n - 1);
    if (e < s) return {};
    return p->text().text().mid(s, e - s + 1);
}

void RichDocEditorState::onLinkHover(const QPointF& globalPos) {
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
    hoverLinkTimer_ = timers_->startSingleShot(Ms(wiki ? 600 : 350), [this, seq, wiki, target, label, icon,
                                                                      globalPos] {
        auto keep = std::move(hoverLinkTimer_);
        if (!mounted_ || seq != hoverSeq_) return;
        if (!wiki) {
            showLinkTooltipOverlay(label, globalPos, icon);
            return;
        }
        auto showing = showWikiLinkCard(seq, target, globalPos, label);
    });
}

QCoro::Task<> RichDocEditorState::showWikiLinkCard(quint64 seq, QString target, QPointF globalPos, QString label) {
    QPointer<RichDocEditorState> self(this);
    std::optional<QString> content;
    QStringList tags;
    try {
        if (params_.queryNoteContentForPreview) {
            auto querying = params_.queryNoteContentForPreview(target);
            content = co_await std::move(querying);
        }
        if (!self) co_return;
        if (params_.queryNoteTagsForPreview) {
            auto querying = params_.queryNoteTagsForPreview(target);
            tags = co_await std::move(querying);
        }
    } catch (const std::exception& e) {
        qDebug().noquote() << "[LinkPreview] query failed:" << e.what();
        content.reset();
    }
    // A later hover or a closed view makes this answer stale.
    if (!self || !mounted_ || seq != hoverSeq_ || hoveredLinkTarget_ != target) co_return;
    if (!content) {
        showLinkTooltipOverlay(label, globalPos, QStringLiteral("account_tree"));
        co_return;
    }
    showLinkPreviewOverlay(target, globalPos, *content, tags.mid(0, 8));
}

void RichDocEditorState::showLinkTooltipOverlay(const QString& label, const QPointF& globalPos, const QString& icon) {
    if (!mounted_) return;
    dismissLinkPreview();
    if (linkMenu_) return;
    const QSizeF view = overlayRect_ ? overlayRect_->size() : QSizeF();
    LinkCard card;
    card.label = label;
    card.icon = icon;
    card.topLeft = links::placeLinkTooltip(toOverlay(globalPos), view);
    linkCard_ = card;
    Q_EMIT linkCardChanged();
}

void RichDocEditorState::showLinkPreviewOverlay(const QString& target, const QPointF& globalPos,
                                                const QString& content, const QStringList& tags) {
    if (!mounted_) return;
    dismissLinkPreview();
    if (linkMenu_) return;
    const QSizeF view = overlayRect_ ? overlayRect_->size() : QSizeF();
    LinkCard card;
    card.preview = true;
    card.icon = QStringLiteral("link");
    card.target = target;
    card.content = links::prepareLinkPreviewContent(content);
    card.tags = tags;
    card.topLeft = links::placeLinkPreview(toOverlay(globalPos), view);
    linkCard_ = card;
    Q_EMIT linkCardChanged();
}

void RichDocEditorState::dismissLinkPreview() {
    hoveredLinkTarget_.reset();
    if (!linkCard_) return;
    linkCard_.reset();
    Q_EMIT linkCardChanged();
}

bool RichDocEditorState::openLinkMenuAt(const QPointF& globalPos) {
    const auto hit = getLinkAt(globalPos);
    if (!hit) return false;
    if (hit->type == QLatin1String("wiki"))
        showLinkMenu(hit->target, globalPos, hit->node, hit->range);
    else
        showWebLinkMenu(hit->target, globalPos, hit->node, hit->range);
    return true;
}

bool RichDocEditorState::followLinkAt(const QPointF& globalPos) {
    const auto hit = getLinkAt(globalPos);
    if (!hit) return false;
    hoverLinkTimer_.reset();
    dismissLinkPreview();
    if (hit->type == QLatin1String("wiki")) {
        if (params_.onLinkClick) params_.onLinkClick(hit->target);
    } else {
        // A click never opens a local file: that takes the menu's Open File.
        auto opening = openExternalUrl(hit->target);
    }
    return true;
}
