#pragma once
// A slide deck inside a note: not edited as text but shown as a card that
// names it, counts its slides and opens the slides screen when clicked. The
// node stays a paragraph of one zero-width space marked "deck"; the caret
// stands before or after the card as around a rule.
#include "core/doc_editor/editor.h"
#include "widgets/blocks/block_component_frame.h"

#include <QtCore/QVariant>

namespace blocks {

struct DeckCardViewModel : docedit::ViewModel {
    int slideCount = 0;
    QString paperColorHex;
    int textLength = 1;
    bool equals(const docedit::ViewModel& o) const override;
};

// The number of entries of the list under "slides", 0 when the deck data is
// no object or holds no list there.
int deckSlideCount(const QVariant& deckData);
// "1 slide", "3 slides", "0 slides"; "3 张幻灯片" in Chinese.
QString deckSlideCountText(int count, bool chinese);
// The card's line under its title: the count, " · ", "Open presentation".
QString deckCardSubtitle(int count, bool chinese);

// The card's colours: the paper (white for a blank or unreadable text) and
// the ink that reads on it; every other colour is that ink at an opacity.
struct DeckCardColors {
    QColor card;
    QColor ink;
};
DeckCardColors deckCardColors(const QString& paperColorHex);

class DeckCardComponent : public docedit::Component {
public:
    static constexpr qreal kGap = 8;
    static constexpr qreal kCardHeight = 96;

    DeckCardComponent(const DeckCardViewModel& vm, BlockHostPtr host, QQuickItem* view);
    qreal layout(qreal width) override;
    qreal height() const override { return kGap * 2 + kCardHeight; }
    void paint(QPainter* painter, const docedit::PaintContext& ctx) const override;
    QRectF rectForPosition(const docedit::NodePosition& p) const override;
    docedit::NodePosition positionAt(const QPointF& p) const override;
    QList<QRectF> selectionRects(const docedit::NodePosition& from, const docedit::NodePosition& to) const override;
    docedit::NodePosition positionEntering(qreal x, bool fromAbove) const override;
    bool pointerEvent(const docedit::ComponentPointerEvent& e) override;
    Qt::CursorShape cursorAt(const QPointF& p) const override;
    // The title and the count line, for readers of the window.
    QString shownText() const override { return titleText() + QLatin1Char('\n') + subtitleText(); }
    // The whole card, as the one button it is.
    QVariantList itemMapControls() const override;

    QRectF cardRect() const { return QRectF(0, kGap, width_, kCardHeight); }
    QString titleText() const;
    QString subtitleText() const;

private:
    DeckCardViewModel vm_;
    BlockHostPtr host_;
    QQuickItem* view_;
    qreal width_ = 0;
    bool hovered_ = false;
    bool pressed_ = false;
};

// Recognises deck paragraphs ahead of the paragraph builder; a click on a
// card runs the host's open-deck action (nothing without one).
class QVDeckBlockBuilder : public HostedComponentBuilder {
public:
    using HostedComponentBuilder::HostedComponentBuilder;
    docedit::ViewModelPtr createViewModel(const docedit::Document& doc, int index,
                                          const docedit::NodePtr& node) const override;
    std::unique_ptr<docedit::Component> createComponent(const docedit::ComponentContext& ctx,
                                                        const docedit::ViewModel& vm) const override;
};

}  // namespace blocks
