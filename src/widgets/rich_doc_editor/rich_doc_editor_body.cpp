#include "widgets/rich_doc_editor/rich_doc_editor_body.h"

#include "core/doc_editor/edit_requests.h"
#include "utils/color_utils.h"
#include "widgets/rich_doc_editor/editor_block_builders.h"

#include <QtGui/QTextLayout>

#include <cmath>

namespace detail_rich_doc_editor_body {

const QString kItalicTrailing = QStringLiteral("_qv_italic_trailing");

}  // namespace detail_rich_doc_editor_body

// ---- Geometry ------------------------------------------------------------------

EditorBodyGeometry editorBodyGeometry(double windowWidth, bool fixedPageMode, double keyboardInset) {
    EditorBodyGeometry g;
    if (fixedPageMode) return g;
    if (windowWidth >= 960) {
        g.left = 60;
        g.right = 48;
    } else if (windowWidth >= 600) {
        g.left = 28;
        g.right = 24;
    } else {
        g.left = 14;
        g.right = 10;
    }
    g.top = 20;
    g.bottom = windowWidth >= 600 ? 48 : (keyboardInset > 0 ? 12 : 24);
    g.rightGutter = windowWidth >= 600 ? 16 : 0;
    return g;
}

double editorContentWidth(double viewportWidth, const EditorBodyGeometry& g, bool fixedPageMode) {
    if (fixedPageMode) return viewportWidth;
    return std::clamp(viewportWidth - g.left - g.right, 0.0, std::max(0.0, viewportWidth));
}

std::optional<QMarginsF> editorDocumentPadding(const RichDocEditorParams& p) {
    if (p.documentTopPadding <= 0 && p.documentBottomPadding <= 0 && p.pageInkBottomPadding <= 0) return std::nullopt;
    return QMarginsF(0, p.documentTopPadding, 0, p.documentBottomPadding + p.pageInkBottomPadding);
}

EditorLineMetrics measureEditorLineMetrics(const QString& family, double scaledSize, double lineHeightFactor) {
    QFont font;
    QStringList families;
    if (!family.trimmed().isEmpty()) families << family;
    families << QStringLiteral("tessiknotesSans");
    font.setFamilies(families);
    font.setPixelSize(std::max(1, int(std::lround(scaledSize))));
    QTextLayout layout(QStringLiteral("Ag"), font);
    QTextOption option;
    option.setTextDirection(Qt::LeftToRight);
    option.setWrapMode(QTextOption::NoWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    layout.endLayout();
    if (!line.isValid()) return {scaledSize * lineHeightFactor, scaledSize * 0.8};
    // The surface centres each line's glyphs in its height: the rules must
    // meet the baselines it draws.
    const double natural = line.ascent() + line.descent();
    const double height = scaledSize * lineHeightFactor;
    return {height, (height - natural) / 2 + line.ascent()};
}

ListBreakBehavior listBreakBehaviorFrom(const QString& text) {
    if (text == QLatin1String("blockLevelOnly")) return ListBreakBehavior::blockLevelOnly;
    if (text == QLatin1String("anyNonList")) return ListBreakBehavior::anyNonList;
    return ListBreakBehavior::headingOnly;
}

OrderedListHierarchyStyle orderedListHierarchyStyleFrom(const QString& text) {
    if (text == QLatin1String("academic")) return OrderedListHierarchyStyle::academic;
    if (text == QLatin1String("chinese")) return OrderedListHierarchyStyle::chinese;
    if (text == QLatin1String("numeric")) return OrderedListHierarchyStyle::numeric;
    if (text == QLatin1String("outline")) return OrderedListHierarchyStyle::outline;
    return OrderedListHierarchyStyle::simple;
}

QString toString(ListBreakBehavior value) {
    static const char* kNames[] = {"headingOnly", "blockLevelOnly", "anyNonList"};
    return QStringLiteral("ListBreakBehavior.") + QLatin1String(kNames[int(value)]);
}

QString toString(OrderedListHierarchyStyle value) {
    static const char* kNames[] = {"simple", "academic", "chinese", "numeric", "outline"};
    return QStringLiteral("OrderedListHierarchyStyle.") + QLatin1String(kNames[int(value)]);
}

QString loadingOverlaySizeLabel(const QString& loadingMarkdown) {
    if (loadingMarkdown.isEmpty()) return {};
    return QStringLiteral(" \u00B7 ") + QString::number(double(loadingMarkdown.size()) / 1024.0, 'f', 1) +
           QStringLiteral(" KB");
}

bool loadingOverlayDarkPaper(const QColor& paper) { return QVrelativeLuminance(paper) < 0.35; }

// ---- Italic spacing -------------------------------------------------------------

std::optional<docedit::AttributedText> addItalicBoundarySpacing(const docedit::AttributedText& text) {
    using namespace detail_rich_doc_editor_body;
    if (text.isEmpty()) return std::nullopt;
    QList<docedit::AttributionSpan> italics;
    for (const auto& span : text.spans()) {
        if (span.attribution && span.attribution->id() == docedit::attr::kItalics) italics << span;
    }
    if (italics.isEmpty()) return std::nullopt;
    docedit::AttributedText out = text;
    for (const auto& span : italics) {
        if (span.end < text.length() - 1) out.tryAddAttribution(docedit::named(kItalicTrailing), span.end, span.end);
    }
    return out;
}

void ItalicSpacingBuilder::adjustViewModel(const docedit::Document&, docedit::ViewModel& vm) const {
    auto* text = dynamic_cast<docedit::TextViewModel*>(&vm);
    if (!text || !dynamic_cast<const docedit::ParagraphNode*>(vm.node.get())) return;
    if (auto spaced = addItalicBoundarySpacing(text->text)) text->text = *spaced;
}

// ---- Image proxy ------------------------------------------------------------------

bool ImageProxyViewModel::equals(const docedit::ViewModel& o) const {
    auto other = dynamic_cast<const ImageProxyViewModel*>(&o);
    return other && nodeId == other->nodeId && imageUrl == other->imageUrl && width == other->width &&
           align == other->align && style == other->style;
}

docedit::ViewModelPtr ImageProxyBuilder::createViewModel(const docedit::Document&, int,
                                                         const docedit::NodePtr& node) const {
    auto image = dynamic_cast<const docedit::ImageNode*>(node.get());
    if (!image) return nullptr;
    auto vm = std::make_shared<ImageProxyViewModel>();
    vm->nodeId = node->id();
    vm->node = node;
    vm->imageUrl = image->imageUrl();
    const QVariant width = node->meta(QStringLiteral("width"));
    bool ok = false;
    const double w = width.toDouble(&ok);
    if (ok && width.typeId() != QMetaType::QString && std::isfinite(w)) vm->width = w;
    const QVariant align = node->meta(QStringLiteral("align"));
    if (align.typeId() == QMetaType::QString) vm->align = align.toString();
    return vm;
}

ImageProxyBuilder::ImageProxyBuilder(blocks::BlockHostPtr host)
    : host_(std::move(host)),
      views_(host_ && host_->imageViews ? host_->imageViews : std::make_shared<blocks::ImageViewControllers>()) {}

std::unique_ptr<docedit::Component> ImageProxyBuilder::createComponent(const docedit::ComponentContext& ctx,
                                                                       const docedit::ViewModel& vm) const {
    auto image = dynamic_cast<const ImageProxyViewModel*>(&vm);
    if (!image) return nullptr;
    if (host_ && host_->imageHooks) {
        EncryptedImageViewController::Inputs inputs;
        inputs.nodeId = image->nodeId;
        inputs.url = image->imageUrl;
        inputs.width = image->width;
        inputs.align = image->align;
        inputs.paperHex = host_->paperColorHex;
        inputs.inkHex = host_->fontColorHex;
        return views_->component(ctx, inputs, *host_);
    }
    docedit::BlockViewModel block;
    block.nodeId = image->nodeId;
    block.node = image->node;
    block.style = image->style;
    auto node = dynamic_cast<const docedit::ImageNode*>(image->node.get());
    block.label = node && !node->altText().isEmpty() ? node->altText() : image->imageUrl;
    block.height = image->width ? std::clamp(*image->width * 0.6, 60.0, 480.0) : 160;
    return std::make_unique<docedit::BlockComponent>(block);
}

docedit::RequestBatch imageDeleteRequests(const docedit::Document& doc, const QString& imageId) {
    docedit::RequestBatch batch;
    const int index = doc.indexOf(imageId);
    if (index < 0) return batch;
    const docedit::NodePtr next = doc.nodeAt(index + 1);
    if (next && dynamic_cast<const docedit::ParagraphNode*>(next.get()) &&
        next->meta(QStringLiteral("qvBlockType")).toString() == QLatin1String("image_caption")) {
        batch << docedit::request<docedit::DeleteNodeRequest>(next->id());
    }
    batch << docedit::request<docedit::DeleteNodeRequest>(imageId);
    return batch;
}

std::optional<docedit::RequestBatch> imageMetadataRequests(const docedit::Document& doc, const QString& imageId,
                                                           const QString& key, const QVariant& value) {
    auto image = std::dynamic_pointer_cast<const docedit::ImageNode>(doc.nodeById(imageId));
    if (!image) return std::nullopt;
    docedit::Metadata meta = image->metadata();
    if (value.isValid()) meta.insert(key, value);
    else meta.remove(key);
    auto replaced = std::make_shared<docedit::ImageNode>(image->id(), image->imageUrl(), image->altText(), meta);
    return docedit::RequestBatch{docedit::request<docedit::ReplaceNodeRequest>(imageId, replaced)};
}

// ---- Builder order -------------------------------------------------------------------

blocks::BlockHostPtr blockHostFromParams(const RichDocEditorParams& p, double runtimeFontSize) {
    auto host = std::make_shared<blocks::BlockBuilderHost>();
    host->paperColorHex = p.paperColorHex;
    host->fontColorHex = p.fontColorHex;
    host->baseFontSize = runtimeFontSize;
    host->fontFamily = p.fontFamily;
    host->listBreak = listBreakBehaviorFrom(p.listBreakBehavior);
    host->listStyle = orderedListHierarchyStyleFrom(p.orderedListStyle);
    host->selectionColor = QVwithOpacity(inkColorFor(p.paperColorHex, p.fontColorHex), 0.3);
    return host;
}

QList<NamedBuilder> editorComponentBuilders(const RichDocEditorParams& params, blocks::BlockHostPtr host) {
    if (!host) host = blockHostFromParams(params, params.fontSize);
    return BlockBuilderRegistry::standard().builders(params, host);
}
