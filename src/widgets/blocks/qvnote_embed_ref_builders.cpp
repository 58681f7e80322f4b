#include "widgets/blocks/qvnote_embed_ref_builders.h"

#include "utils/bilingual.h"
#include "utils/color_utils.h"
#include "widgets/rich_doc_editor/framework/document_editor_item.h"

#include <QtCore/QPointer>
#include <QtGui/QFontMetricsF>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtGui/QTextLayout>

#include <algorithm>
#include <cmath>

namespace blocks {

namespace detail_qvnote_embed_ref_builders {

constexpr char16_t kLinkGlyph = 0xe157;      // link
constexpr char16_t kLockGlyph = 0xe899;      // lock_outline
constexpr char16_t kOpenGlyph = 0xe89e;      // open_in_new
constexpr char16_t kBooksGlyph = 0xe02f;     // library_books
constexpr char16_t kSpinnerGlyph = 0xe627;   // sync
constexpr qreal kPadH = 12;
constexpr qreal kPadV = 8;

QFont iconFont(qreal px) {
    QFont f(QStringLiteral("Material Icons"));
    f.setPixelSize(std::max(1, qRound(px)));
    return f;
}

QFont textFont(const BlockBuilderHost& host, qreal px, bool italic = false, int weight = QFont::Normal,
               bool mono = false) {
    QFont f;
    if (mono) f.setFamily(QStringLiteral("monospace"));
    else if (!host.fontFamily.isEmpty()) f.setFamily(host.fontFamily);
    f.setPixelSize(std::max(1, qRound(px)));
    f.setItalic(italic);
    f.setWeight(QFont::Weight(weight));
    return f;
}

// Wrapped lines of `text`; past `maxLines` (0: no limit) the last line ends in an ellipsis.
QStringList wrappedLines(const QString& text, const QFont& font, qreal width, int maxLines) {
    QStringList out;
    if (text.isEmpty() || width <= 0) return out;
    QString flat = text;
    flat.replace(QLatin1Char('\n'), QChar::LineSeparator);
    QTextLayout layout(flat, font);
    QTextOption opt;
    opt.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(opt);
    layout.beginLayout();
    for (;;) {
        QTextLine line = layout.createLine();
        if (!line.isValid()) break;
        line.setLineWidth(width);
        if (maxLines > 0 && out.size() == maxLines - 1 && line.textStart() + line.textLength() < flat.size()) {
            const QString rest = flat.mid(line.textStart()).replace(QChar::LineSeparator, QLatin1Char(' '));
            out << QFontMetricsF(font).elidedText(rest, Qt::ElideRight, width);
            break;
        }
        out << flat.mid(line.textStart(), line.textLength()).remove(QChar::LineSeparator);
    }
    layout.endLayout();
    return out;
}

qreal cardMargin(const BlockBuilderHost& host, qreal without) {
    const std::optional<EditorTypography> t = host.typographyNow();
    return t ? (t->lined ? 0 : t->ruleUnitPx / 2) : without;
}

qreal snapped(const BlockBuilderHost& host, qreal h) {
    const std::optional<EditorTypography> t = host.typographyNow();
    return t ? snapBlockToRuleUnit(h, *t) : h;
}

QColor editorPaper(const BlockBuilderHost& host) {
    const std::optional<EditorTypography> t = host.typographyNow();
    return t ? t->paperColor : QColor(Qt::transparent);
}

QColor over(const QColor& base, const QColor& top) {
    if (base.alpha() == 0) return top;
    const qreal a = top.alphaF();
    return QColor::fromRgbF(base.redF() * (1 - a) + top.redF() * a, base.greenF() * (1 - a) + top.greenF() * a,
                            base.blueF() * (1 - a) + top.blueF() * a, 1.0);
}

QColor mix(const QColor& a, const QColor& b, qreal t) {
    return QColor::fromRgbF(a.redF() + (b.redF() - a.redF()) * t, a.greenF() + (b.greenF() - a.greenF()) * t,
                            a.blueF() + (b.blueF() - a.blueF()) * t, 1.0);
}

QColor argbFromHex(QString hex, const QColor& fallback) {
    hex = hex.trimmed().remove(QLatin1Char('#')).toUpper();
    if (hex.isEmpty()) return fallback;
    if (hex.size() == 6) hex.prepend(QStringLiteral("FF"));
    bool ok = false;
    const quint32 v = hex.toUInt(&ok, 16);
    if (!ok) return fallback;
    return QColor::fromRgba(v);
}

void drawIcon(QPainter* p, char16_t glyph, const QRectF& box, qreal px, const QColor& color) {
    p->setFont(iconFont(px));
    p->setPen(color);
    p->drawText(box, Qt::AlignCenter, QString(QChar(glyph)));
}

std::optional<QString> metaText(const docedit::Metadata& meta, const QString& key) {
    const QVariant v = meta.value(key);
    if (v.typeId() != QMetaType::QString) return std::nullopt;
    return v.toString();
}

QCoro::Task<void> runCardLoad(std::weak_ptr<CardLoadState> weak, quint64 token, EmbedContentLoader loader,
                              QString target, QPointer<docedit::DocumentEditorItem> view, QString nodeId) {
    std::optional<EmbedContent> content;
    std::optional<QString> error;
    try {
        auto loading = loader(target);
        content = co_await std::move(loading);
    } catch (const std::exception& e) {
        error = QString::fromUtf8(e.what());
    } catch (...) {
        error = bilingual(QStringLiteral("unknown error"), QStringLiteral("未知错误"));
    }
    std::shared_ptr<CardLoadState> state = weak.lock();
    // The card is gone, or its target changed while this load ran.
    if (!state || state->token != token) co_return;
    state->loading = false;
    state->content = std::move(content);
    state->error = std::move(error);
    if (view) view->remeasureComponent(nodeId);
}

}  // namespace detail_qvnote_embed_ref_builders

CardLoadStatePtr CardLoadStates::ensure(const QString& nodeId, const QString& key, const EmbedContentLoader& loader,
                                        const QString& target, docedit::DocumentEditorItem* view) {
    CardLoadStatePtr state = states_.value(nodeId).lock();
    if (!state) {
        state = std::make_shared<CardLoadState>();
        states_.insert(nodeId, state);
        // Forget nodes whose cards are gone.
        for (auto it = states_.begin(); it != states_.end();) it = it->expired() ? states_.erase(it) : std::next(it);
    } else if (state->token > 0 && state->key == key) {
        return state;
    }
    state->key = key;
    const quint64 token = ++state->token;
    state->content.reset();
    state->error.reset();
    if (!loader) {
        state->loading = false;
        return state;
    }
    state->loading = true;
    auto running = detail_qvnote_embed_ref_builders::runCardLoad(state, token, loader, target,
                                                                 QPointer<docedit::DocumentEditorItem>(view), nodeId);
    return state;
}

EmbedCardColors embedCardColors(const QString& paperHex) {
    const QColor paper = detail_qvnote_embed_ref_builders::argbFromHex(paperHex, Qt::white);
    EmbedCardColors c;
    c.dark = QVrelativeLuminance(paper) < 0.5;
    c.border = QColor::fromRgba(c.dark ? 0x3DFFFFFFu : 0x1F000000u);
    c.baseText = QColor::fromRgba(c.dark ? 0xB3FFFFFFu : 0xDD000000u);
    c.fill = c.dark ? QColor::fromRgbF(1, 1, 1, 0.05) : QColor::fromRgbF(0, 0, 0, 0.02);
    return c;
}

QColor refPaperColor(const QString& paperHex) {
    return detail_qvnote_embed_ref_builders::argbFromHex(paperHex, Qt::white);
}

QColor refInkColor(const QColor& paper) {
    using namespace detail_qvnote_embed_ref_builders;
    if (QVrelativeLuminance(paper) >= 0.5) return mix(paper, QColor(0x1F, 0x29, 0x37), 0.5);
    return mix(paper, QColor(0xE5, 0xE7, 0xEB), 0.65);
}

// ---- Embed ------------------------------------------------------------------------------

bool EmbedBlockViewModel::equals(const docedit::ViewModel& o) const {
    auto m = dynamic_cast<const EmbedBlockViewModel*>(&o);
    return m && nodeId == m->nodeId && embedTarget == m->embedTarget && textLength == m->textLength;
}

docedit::ViewModelPtr QVEmbedBlockComponentBuilder::createViewModel(const docedit::Document&, int,
                                                                    const docedit::NodePtr& node) const {
    const auto* p = docedit::nodeAs<docedit::ParagraphNode>(node);
    if (!p) return nullptr;
    const std::optional<QString> target = detail_qvnote_embed_ref_builders::metaText(node->metadata(), QStringLiteral("embedTarget"));
    if (!target) return nullptr;
    auto vm = std::make_shared<EmbedBlockViewModel>();
    vm->nodeId = node->id();
    vm->node = node;
    vm->embedTarget = *target;
    vm->textLength = p->text().length();
    return vm;
}

std::unique_ptr<docedit::Component> QVEmbedBlockComponentBuilder::createComponent(const docedit::ComponentContext& ctx,
                                                                                  const docedit::ViewModel& vm) const {
    auto m = dynamic_cast<const EmbedBlockViewModel*>(&vm);
    if (!m) return nullptr;
    CardLoadStatePtr state = states_.ensure(m->nodeId, m->embedTarget, host_->loadEmbedContent, m->embedTarget, ctx.view);
    return std::make_unique<EmbedBlockComponent>(*m, host_, std::move(state));
}

EmbedBlockComponent::EmbedBlockComponent(const EmbedBlockViewModel& vm, BlockHostPtr host, CardLoadStatePtr state)
    : vm_(vm), host_(std::move(host)), state_(std::move(state)) {}

QString EmbedBlockComponent::headerTitle() const {
    if (state_->loading || !state_->content || state_->content->title.isEmpty()) return vm_.embedTarget;
    return state_->content->title;
}

bool EmbedBlockComponent::showsLockIcon() const {
    return !state_->loading && state_->content && state_->content->locked;
}

bool EmbedBlockComponent::bodyIsPreview() const {
    return !state_->loading && !state_->error && state_->content && !state_->content->locked;
}

QString EmbedBlockComponent::bodyText() const {
    if (state_->loading) return bilingual(QStringLiteral("Loading..."), QStringLiteral("加载中..."));
    if (state_->error) return bilingual(QStringLiteral("Load failed: "), QStringLiteral("加载失败: ")) + *state_->error;
    if (!state_->content) return bilingual(QStringLiteral("Note not found: "), QStringLiteral("未找到笔记: ")) + vm_.embedTarget;
    if (state_->content->locked)
        return bilingual(QStringLiteral("Note is encrypted, click to view"), QStringLiteral("笔记已加密，点击查看"));
    return cutPreviewText(state_->content->text, kPreviewChars);
}

qreal EmbedBlockComponent::layout(qreal width) {
    using namespace detail_qvnote_embed_ref_builders;
    width_ = width;
    margin_ = cardMargin(*host_, 8);
    const qreal header = 2 * kPadV + QFontMetricsF(textFont(*host_, 12, false, QFont::Medium)).height() + 1;
    qreal body = 0;
    const qreal inner = width - 2 * kPadH;
    if (bodyIsPreview()) {
        const QFont f = textFont(*host_, 13);
        body = wrappedLines(bodyText(), f, inner, kPreviewLines).size() * 13 * 1.5;
    } else {
        const QFont f = textFont(*host_, 12, !state_->error);
        body = std::max<qreal>(14, wrappedLines(bodyText(), f, inner - 20, 0).size() * QFontMetricsF(f).height());
    }
    height_ = snapped(*host_, 2 * margin_ + header + 2 * kPadV + body);
    return height_;
}

void EmbedBlockComponent::paint(QPainter* painter, const docedit::PaintContext&) const {
    using namespace detail_qvnote_embed_ref_builders;
    const EmbedCardColors c = embedCardColors(host_->paperColorHex);
    const QRectF card(0.5, margin_ + 0.5, width_ - 1, height_ - 2 * margin_ - 1);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(card, 8, 8);
    painter->fillPath(path, over(editorPaper(*host_), c.fill));
    painter->setPen(QPen(c.border, 1));
    painter->drawPath(path);

    // Header: icon, title, open sign, and a line under it.
    const QFont titleFont = textFont(*host_, 12, false, QFont::Medium);
    const qreal headerH = 2 * kPadV + QFontMetricsF(titleFont).height();
    const qreal top = card.top();
    drawIcon(painter, showsLockIcon() ? kLockGlyph : kLinkGlyph, QRectF(kPadH, top, 14, headerH), 14,
             QVwithOpacity(c.baseText, 0.6));
    const QRectF titleBox(kPadH + 20, top, width_ - 2 * kPadH - 40, headerH);
    painter->setFont(titleFont);
    painter->setPen(c.dark ? QColor(0x90, 0xCA, 0xF9) : QColor(0x19, 0x76, 0xD2));
    painter->drawText(titleBox, Qt::AlignVCenter | Qt::AlignLeft,
                      QFontMetricsF(titleFont).elidedText(headerTitle(), Qt::ElideRight, titleBox.width()));
    drawIcon(painter, kOpenGlyph, QRectF(width_ - kPadH - 12, top, 12, headerH), 12, QVwithOpacity(c.baseText, 0.4));
    painter->setPen(QPen(c.border, 1));
    painter->drawLine(QPointF(card.left(), top + headerH + 0.5), QPointF(card.right(), top + headerH + 0.5));

    // Body.
    const qreal bodyTop = top + headerH + 1 + kPadV;
    const qreal inner = width_ - 2 * kPadH;
    if (bodyIsPreview()) {
        const QFont f = textFont(*host_, 13);
        painter->setFont(f);
        painter->setPen(c.baseText);
        qreal y = bodyTop;
        for (const QString& line : wrappedLines(bodyText(), f, inner, kPreviewLines)) {
            painter->drawText(QRectF(kPadH, y, inner, 13 * 1.5), Qt::AlignVCenter | Qt::AlignLeft, line);
            y += 13 * 1.5;
        }
    } else {
        const bool error = state_->error.has_value();
        const QFont f = textFont(*host_, 12, !error);
        qreal x = kPadH;
        if (state_->loading || showsLockIcon()) {
            drawIcon(painter, state_->loading ? kSpinnerGlyph : kLockGlyph, QRectF(x, bodyTop, 14, 14), 14,
                     QVwithOpacity(c.baseText, state_->loading ? 0.4 : 0.5));
            x += 20;
        }
        painter->setFont(f);
        painter->setPen(error ? QColor(0xE5, 0x73, 0x73) : QVwithOpacity(c.baseText, 0.5));
        qreal y = bodyTop;
        for (const QString& line : wrappedLines(bodyText(), f, inner - (x - kPadH), 0)) {
            painter->drawText(QRectF(x, y, inner, QFontMetricsF(f).height()), Qt::AlignVCenter | Qt::AlignLeft, line);
            y += QFontMetricsF(f).height();
        }
    }
    painter->restore();
}

QRectF EmbedBlockComponent::rectForPosition(const docedit::NodePosition& p) const {
    const bool after = p.isText() ? p.offset > 0 : p == docedit::NodePosition::downstream();
    return QRectF(after ? width_ : 0, 0, 1, height_);
}

docedit::NodePosition EmbedBlockComponent::positionAt(const QPointF& p) const {
    return docedit::NodePosition::text(p.x() < width_ / 2 ? 0 : vm_.textLength);
}

docedit::NodePosition EmbedBlockComponent::positionEntering(qreal, bool) const {
    return docedit::NodePosition::text(vm_.textLength);
}

bool EmbedBlockComponent::pointerEvent(const docedit::ComponentPointerEvent& e) {
    using T = docedit::ComponentPointerEvent::Type;
    if (e.button != Qt::LeftButton) return false;
    if (e.type == T::Press) {
        pressed_ = true;
        return true;
    }
    if (e.type == T::Release && pressed_) {
        pressed_ = false;
        if (QRectF(0, 0, width_, height_).contains(e.pos) && host_->openEmbedTarget) host_->openEmbedTarget(vm_.embedTarget);
        return true;
    }
    return false;
}

// ---- Reference --------------------------------------------------------------------------

RefCardFields RefCardFields::fromMetadata(const docedit::Metadata& meta) {
    using detail_qvnote_embed_ref_builders::metaText;
    RefCardFields f;
    f.targetTitle = metaText(meta, QStringLiteral("target_title"))
                        .value_or(bilingual(QStringLiteral("Unknown reference"), QStringLiteral("未知引用")));
    f.targetNoteId = metaText(meta, QStringLiteral("target_note_id"));
    f.targetBlockId = metaText(meta, QStringLiteral("target_block_id"));
    f.mode = refModeFromName(metaText(meta, QStringLiteral("ref_mode")));
    f.preview = refPreviewFromName(metaText(meta, QStringLiteral("ref_preview")));
    return f;
}

bool RefBlockViewModel::equals(const docedit::ViewModel& o) const {
    auto m = dynamic_cast<const RefBlockViewModel*>(&o);
    return m && nodeId == m->nodeId && textLength == m->textLength && fields.targetTitle == m->fields.targetTitle &&
           fields.targetNoteId == m->fields.targetNoteId && fields.targetBlockId == m->fields.targetBlockId &&
           fields.mode == m->fields.mode && fields.preview == m->fields.preview;
}

docedit::ViewModelPtr QVRefBlockSimpleBuilder::createViewModel(const docedit::Document&, int,
                                                               const docedit::NodePtr& node) const {
    const auto* p = docedit::nodeAs<docedit::ParagraphNode>(node);
    if (!p) return nullptr;
    const bool claimed = node->metaIsAttribution(QStringLiteral("blockType"), QStringLiteral("ref_block")) ||
                         node->meta(QStringLiteral("qvBlockType")) == QVariant(QStringLiteral("ref_block"));
    if (!claimed) return nullptr;
    auto vm = std::make_shared<RefBlockViewModel>();
    vm->nodeId = node->id();
    vm->node = node;
    vm->fields = RefCardFields::fromMetadata(node->metadata());
    vm->textLength = p->text().length();
    return vm;
}

std::unique_ptr<docedit::Component> QVRefBlockSimpleBuilder::createComponent(const docedit::ComponentContext& ctx,
                                                                             const docedit::ViewModel& vm) const {
    auto m = dynamic_cast<const RefBlockViewModel*>(&vm);
    if (!m) return nullptr;
    CardLoadStatePtr state;
    if (m->fields.preview == RefPreview::title) {
        state = std::make_shared<CardLoadState>();
    } else {
        // A new title or note id loads again.
        const QString key = m->fields.targetTitle + QChar(0x1F) + m->fields.targetNoteId.value_or(QString());
        state = states_.ensure(m->nodeId, key, host_->loadEmbedContent, m->fields.targetTitle, ctx.view);
    }
    return std::make_unique<RefBlockSimpleSurface>(*m, host_, std::move(state));
}

RefBlockSimpleSurface::RefBlockSimpleSurface(const RefBlockViewModel& vm, BlockHostPtr host, CardLoadStatePtr state)
    : vm_(vm), host_(std::move(host)), state_(std::move(state)) {}

bool RefBlockSimpleSurface::showsLocked() const { return !loading() && state_->content && state_->content->locked; }

QString RefBlockSimpleSurface::previewText() const {
    if (loading() || !state_->content || state_->content->locked) return QString();
    switch (vm_.fields.preview) {
        case RefPreview::title: return QString();
        case RefPreview::full: return state_->content->text;
        case RefPreview::snippet: break;
    }
    return cutPreviewText(state_->content->text, kSnippetChars);
}

qreal RefBlockSimpleSurface::layout(qreal width) {
    using namespace detail_qvnote_embed_ref_builders;
    width_ = width;
    margin_ = cardMargin(*host_, 4);
    qreal h = 2 * kPadV + std::max<qreal>(24, QFontMetricsF(textFont(*host_, 14, false, QFont::Medium)).height() + 16);
    const QString preview = previewText();
    if (showsLocked()) {
        h += 8 + 28;
    } else if (!preview.isEmpty()) {
        const int max = vm_.fields.preview == RefPreview::full ? 0 : kSnippetLines;
        h += 8 + 16 + wrappedLines(preview, textFont(*host_, 12), width - 2 * kPadH - 20, max).size() * 12 * 1.4;
    }
    height_ = snapped(*host_, 2 * margin_ + h);
    return height_;
}

void RefBlockSimpleSurface::paint(QPainter* painter, const docedit::PaintContext& ctx) const {
    using namespace detail_qvnote_embed_ref_builders;
    const QColor ink = refInkColor(refPaperColor(host_->paperColorHex));
    const bool embed = vm_.fields.mode == RefMode::embed;
    const QRectF card(0.5, margin_ + 0.5, width_ - 1, height_ - 2 * margin_ - 1);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(card, 8, 8);
    painter->fillPath(path, over(editorPaper(*host_), QVwithOpacity(ink, embed ? 0.08 : 0.04)));
    if (pressed_) painter->fillPath(path, QVwithOpacity(ink, 0.06));
    painter->setPen(QPen(QVwithOpacity(ink, embed ? 0.25 : 0.15), 1));
    painter->drawPath(path);
    if (ctx.selection && ctx.selection->first != ctx.selection->second) painter->fillPath(path, host_->selectionColor);

    const QFont titleFont = textFont(*host_, 14, false, QFont::Medium);
    const QFont small = textFont(*host_, 10);
    const qreal rowH = std::max<qreal>(24, QFontMetricsF(titleFont).height() + 16);
    const qreal rowTop = card.top() + kPadV;
    qreal x = kPadH;
    if (embed) {
        painter->fillRect(QRectF(x, rowTop + (rowH - 24) / 2, 3, 24), QVwithOpacity(ink, 0.4));
        x += 9;
    }
    drawIcon(painter, embed ? kBooksGlyph : kLinkGlyph, QRectF(x, rowTop, 18, rowH), 18, QVwithOpacity(ink, 0.6));
    x += 26;
    const qreal right = width_ - kPadH - 22;
    const QFontMetricsF tm(titleFont);
    QString chip;
    if (vm_.fields.targetBlockId && !vm_.fields.targetBlockId->isEmpty()) chip = QLatin1Char('#') + *vm_.fields.targetBlockId;
    const QFont mono = textFont(*host_, 10, false, QFont::Normal, true);
    const qreal chipW = chip.isEmpty() ? 0 : QFontMetricsF(mono).horizontalAdvance(chip) + 10;
    const qreal titleTop = rowTop + (rowH - tm.height() - 16) / 2;
    const QString title = tm.elidedText(vm_.fields.targetTitle, Qt::ElideRight, std::max<qreal>(0, right - x - chipW - 6));
    painter->setFont(titleFont);
    painter->setPen(ink);
    painter->drawText(QRectF(x, titleTop, right - x, tm.height()), Qt::AlignVCenter | Qt::AlignLeft, title);
    if (!chip.isEmpty()) {
        const QRectF chipBox(x + tm.horizontalAdvance(title) + 6, titleTop + (tm.height() - 14) / 2, chipW, 14);
        QPainterPath chipPath;
        chipPath.addRoundedRect(chipBox, 3, 3);
        painter->fillPath(chipPath, QVwithOpacity(ink, 0.1));
        painter->setFont(mono);
        painter->setPen(QVwithOpacity(ink, 0.5));
        painter->drawText(chipBox, Qt::AlignCenter, chip);
    }
    const QString label = refModeLabel(vm_.fields.mode);
    const qreal labelW = QFontMetricsF(small).horizontalAdvance(label) + 8;
    const QRectF labelBox(x, titleTop + tm.height() + 2, labelW, 14);
    QPainterPath labelPath;
    labelPath.addRoundedRect(labelBox, 3, 3);
    painter->fillPath(labelPath, QVwithOpacity(ink, 0.1));
    painter->setFont(small);
    painter->setPen(QVwithOpacity(ink, 0.6));
    painter->drawText(labelBox, Qt::AlignCenter, label);
    if (loading()) drawIcon(painter, kSpinnerGlyph, QRectF(width_ - kPadH - 14, rowTop, 14, rowH), 14, QVwithOpacity(ink, 0.6));
    else if (hasOpenAction()) drawIcon(painter, kOpenGlyph, QRectF(width_ - kPadH - 14, rowTop, 14, rowH), 14, QVwithOpacity(ink, 0.6));

    const qreal below = rowTop + rowH + 8;
    const QString preview = previewText();
    if (showsLocked()) {
        const QRectF box(kPadH, below, width_ - 2 * kPadH, 28);
        painter->fillRect(box, QVwithOpacity(ink, 0.05));
        drawIcon(painter, kLockGlyph, QRectF(box.left() + 8, box.top(), 14, box.height()), 14, QVwithOpacity(ink, 0.4));
        painter->setFont(textFont(*host_, 12, true));
        painter->setPen(QVwithOpacity(ink, 0.5));
        painter->drawText(box.adjusted(28, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft,
                          bilingual(QStringLiteral("Content is encrypted"), QStringLiteral("内容已加密")));
    } else if (!preview.isEmpty()) {
        const QFont f = textFont(*host_, 12);
        const int max = vm_.fields.preview == RefPreview::full ? 0 : kSnippetLines;
        const QStringList lines = wrappedLines(preview, f, width_ - 2 * kPadH - 20, max);
        const QRectF box(kPadH, below, width_ - 2 * kPadH, 16 + lines.size() * 12 * 1.4);
        painter->fillRect(box, QVwithOpacity(ink, 0.03));
        painter->fillRect(QRectF(box.left(), box.top(), 2, box.height()), QVwithOpacity(ink, 0.2));
        painter->setFont(f);
        painter->setPen(QVwithOpacity(ink, 0.7));
        qreal y = box.top() + 8;
        for (const QString& line : lines) {
            painter->drawText(QRectF(box.left() + 10, y, box.width() - 20, 12 * 1.4), Qt::AlignVCenter | Qt::AlignLeft, line);
            y += 12 * 1.4;
        }
    }
    if (ctx.caret && ctx.paintCaret) {
        QRectF r = rectForPosition(*ctx.caret);
        r.setWidth(2);
        painter->fillRect(r, ctx.stylesheet ? ctx.stylesheet->caretColor : QColor(Qt::black));
    }
    painter->restore();
}

int RefBlockSimpleSurface::offsetFor(const docedit::NodePosition& p) const {
    if (!p.isText()) return 0;
    return std::clamp(p.offset, 0, vm_.textLength);
}

QRectF RefBlockSimpleSurface::rectForPosition(const docedit::NodePosition& p) const {
    if (width_ <= 0) return QRectF();
    return QRectF(offsetFor(p) > 0 ? width_ : 0, 0, 1, height_);
}

docedit::NodePosition RefBlockSimpleSurface::positionAt(const QPointF& p) const {
    if (width_ <= 0) return docedit::NodePosition::text(0);
    return docedit::NodePosition::text(p.x() < width_ / 2 ? 0 : vm_.textLength);
}

QList<QRectF> RefBlockSimpleSurface::selectionRects(const docedit::NodePosition& from,
                                                    const docedit::NodePosition& to) const {
    if (from == to) return {};
    return {QRectF(0, 0, width_, height_)};
}

docedit::NodePosition RefBlockSimpleSurface::positionEntering(qreal, bool fromAbove) const {
    return docedit::NodePosition::text(fromAbove ? 0 : vm_.textLength);
}

bool RefBlockSimpleSurface::pointerEvent(const docedit::ComponentPointerEvent& e) {
    using T = docedit::ComponentPointerEvent::Type;
    if (e.button != Qt::LeftButton || !hasOpenAction()) return false;
    if (e.type == T::Press) {
        pressed_ = true;
        return true;
    }
    if (e.type == T::Release && pressed_) {
        pressed_ = false;
        if (QRectF(0, 0, width_, height_).contains(e.pos) && host_->openRefTarget)
            host_->openRefTarget(*vm_.fields.targetNoteId, vm_.fields.targetTitle);
        return true;
    }
    return false;
}

Qt::CursorShape RefBlockSimpleSurface::cursorAt(const QPointF&) const {
    return hasOpenAction() ? Qt::PointingHandCursor : Qt::ArrowCursor;
}

}  // namespace blocks
