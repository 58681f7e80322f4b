#pragma once
// Cards of other notes: embeds ("![[target]]" paragraphs) and reference
// blocks. Both load the target's saved text once through the editor's
// content loader and open the target on a tap; neither takes the caret in.
#include "core/blocks/embed_content.h"
#include "core/refs/ref_model.h"
#include "widgets/blocks/block_component_frame.h"

#include <QtCore/QHash>

#include <memory>

namespace blocks {

// What a card has loaded for its current target. A load carries the token
// it was started with; a result for an earlier target is dropped.
struct CardLoadState {
    QString key;
    quint64 token = 0;
    bool loading = false;
    std::optional<EmbedContent> content;
    std::optional<QString> error;
};
using CardLoadStatePtr = std::shared_ptr<CardLoadState>;

// Card states by node id, kept while a component of the node lives so a
// rebuild with the same target keeps what was loaded.
class CardLoadStates {
public:
    // The node's state; starts a load when the key differs from the last one.
    CardLoadStatePtr ensure(const QString& nodeId, const QString& key, const EmbedContentLoader& loader,
                            const QString& target, docedit::DocumentEditorItem* view);

private:
    QHash<QString, std::weak_ptr<CardLoadState>> states_;
};

struct EmbedCardColors {
    bool dark = false;
    QColor border;
    QColor baseText;
    QColor fill;  // laid over the editor's paper
};
EmbedCardColors embedCardColors(const QString& paperHex);
// Halfway to #1F2937 on light paper, 65 % towards #E5E7EB on dark.
QColor refInkColor(const QColor& paper);
QColor refPaperColor(const QString& paperHex);

struct EmbedBlockViewModel : docedit::ViewModel {
    QString embedTarget;
    int textLength = 0;
    bool equals(const docedit::ViewModel& o) const override;
};

class EmbedBlockComponent : public docedit::Component {
public:
    static constexpr int kPreviewChars = 300;
    static constexpr int kPreviewLines = 8;

    EmbedBlockComponent(const EmbedBlockViewModel& vm, BlockHostPtr host, CardLoadStatePtr state);
    qreal layout(qreal width) override;
    qreal height() const override { return height_; }
    void paint(QPainter* painter, const docedit::PaintContext& ctx) const override;
    QRectF rectForPosition(const docedit::NodePosition& p) const override;
    docedit::NodePosition positionAt(const QPointF& p) const override;
    QList<QRectF> selectionRects(const docedit::NodePosition&, const docedit::NodePosition&) const override { return {}; }
    docedit::NodePosition positionEntering(qreal x, bool fromAbove) const override;
    bool pointerEvent(const docedit::ComponentPointerEvent& e) override;
    Qt::CursorShape cursorAt(const QPointF&) const override { return Qt::PointingHandCursor; }
    QString shownText() const override { return bodyText(); }

    // What the card shows now.
    QString headerTitle() const;
    bool showsLockIcon() const;
    QString bodyText() const;
    bool bodyIsPreview() const;

private:
    EmbedBlockViewModel vm_;
    BlockHostPtr host_;
    CardLoadStatePtr state_;
    qreal width_ = 0;
    qreal height_ = 0;
    qreal margin_ = 8;
    bool pressed_ = false;
};

class QVEmbedBlockComponentBuilder : public HostedComponentBuilder {
public:
    using HostedComponentBuilder::HostedComponentBuilder;
    docedit::ViewModelPtr createViewModel(const docedit::Document& doc, int index,
                                          const docedit::NodePtr& node) const override;
    std::unique_ptr<docedit::Component> createComponent(const docedit::ComponentContext& ctx,
                                                        const docedit::ViewModel& vm) const override;

private:
    mutable CardLoadStates states_;
};

// The reference's fields as the component step reads them from the node's metadata.
struct RefCardFields {
    QString targetTitle;
    std::optional<QString> targetNoteId;
    std::optional<QString> targetBlockId;
    RefMode mode = RefMode::reference;
    RefPreview preview = RefPreview::snippet;
    static RefCardFields fromMetadata(const docedit::Metadata& meta);
};

struct RefBlockViewModel : docedit::ViewModel {
    RefCardFields fields;
    int textLength = 0;
    bool equals(const docedit::ViewModel& o) const override;
};

class RefBlockSimpleSurface : public docedit::Component {
public:
    static constexpr int kSnippetChars = 150;
    static constexpr int kSnippetLines = 4;

    RefBlockSimpleSurface(const RefBlockViewModel& vm, BlockHostPtr host, CardLoadStatePtr state);
    qreal layout(qreal width) override;
    qreal height() const override { return height_; }
    void paint(QPainter* painter, const docedit::PaintContext& ctx) const override;
    QRectF rectForPosition(const docedit::NodePosition& p) const override;
    docedit::NodePosition positionAt(const QPointF& p) const override;
    QList<QRectF> selectionRects(const docedit::NodePosition& from, const docedit::NodePosition& to) const override;
    docedit::NodePosition positionEntering(qreal x, bool fromAbove) const override;
    bool pointerEvent(const docedit::ComponentPointerEvent& e) override;
    Qt::CursorShape cursorAt(const QPointF&) const override;
    QString shownText() const override { return previewText(); }

    bool hasOpenAction() const { return vm_.fields.targetNoteId.has_value(); }
    bool loading() const { return state_ && state_->loading; }
    bool showsLocked() const;
    // The preview below the title row; empty for none.
    QString previewText() const;

private:
    int offsetFor(const docedit::NodePosition& p) const;

    RefBlockViewModel vm_;
    BlockHostPtr host_;
    CardLoadStatePtr state_;
    qreal width_ = 0;
    qreal height_ = 0;
    qreal margin_ = 4;
    bool pressed_ = false;
};

class QVRefBlockSimpleBuilder : public HostedComponentBuilder {
public:
    using HostedComponentBuilder::HostedComponentBuilder;
    docedit::ViewModelPtr createViewModel(const docedit::Document& doc, int index,
                                          const docedit::NodePtr& node) const override;
    std::unique_ptr<docedit::Component> createComponent(const docedit::ComponentContext& ctx,
                                                        const docedit::ViewModel& vm) const override;

private:
    mutable CardLoadStates states_;
};

}  // namespace blocks
