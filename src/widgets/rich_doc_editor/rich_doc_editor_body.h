#pragma once
// The assembly of the rich editor's body: the geometry that depends on the
// window width, the measured line metrics, the list settings and the ordered
// component builders, with the editor's own image and italic-spacing
// builders. Headless: the view applies what these compute.
#include "core/blocks/list_numbering.h"
#include "core/doc_editor/editor.h"
#include "widgets/blocks/block_component_frame.h"
#include "widgets/blocks/qvnote_image_view.h"
#include "widgets/rich_doc_editor/framework/components.h"
#include "widgets/rich_doc_editor/rich_doc_editor_params.h"
#include "widgets/rich_doc_editor/rich_doc_stylesheet.h"

#include <QtCore/QMarginsF>

#include <optional>

// Paddings of the body by window width (the window's own width, not the
// viewport's); a fixed page has none.
struct EditorBodyGeometry {
    double left = 0;
    double right = 0;
    double top = 0;
    double bottom = 0;
    double rightGutter = 0;  // room for the scroll bar beside the content
};
EditorBodyGeometry editorBodyGeometry(double windowWidth, bool fixedPageMode, double keyboardInset = 0);
// Width of the content column for a viewport width.
double editorContentWidth(double viewportWidth, const EditorBodyGeometry& geometry, bool fixedPageMode);
// The document padding from the pane's extra paddings, or none to keep the
// stylesheet's own.
std::optional<QMarginsF> editorDocumentPadding(const RichDocEditorParams& params);

// One text line of the editor's base font: its height and baseline.
struct EditorLineMetrics {
    double lineHeight = 0;
    double baseline = 0;
};
EditorLineMetrics measureEditorLineMetrics(const QString& family, double scaledSize, double lineHeightFactor);

ListBreakBehavior listBreakBehaviorFrom(const QString& text);
OrderedListHierarchyStyle orderedListHierarchyStyleFrom(const QString& text);
QString toString(ListBreakBehavior value);
QString toString(OrderedListHierarchyStyle value);

// Text of the loading overlay's title: " · 2.0 KB" for a 2,048-character text.
QString loadingOverlaySizeLabel(const QString& loadingMarkdown);
// Dark paper takes the overlay's dark scheme.
bool loadingOverlayDarkPaper(const QColor& paper);

// Marks the last character of every italic run that does not end the text
// with "_qv_italic_trailing"; none for an empty text or one without italics.
std::optional<docedit::AttributedText> addItalicBoundarySpacing(const docedit::AttributedText& text);

// Renders nothing: widens the gap after italic runs of paragraphs that later
// builders render.
class ItalicSpacingBuilder : public docedit::ComponentBuilder {
public:
    docedit::ViewModelPtr createViewModel(const docedit::Document&, int, const docedit::NodePtr&) const override {
        return nullptr;
    }
    std::unique_ptr<docedit::Component> createComponent(const docedit::ComponentContext&,
                                                        const docedit::ViewModel&) const override {
        return nullptr;
    }
    void adjustViewModel(const docedit::Document& doc, docedit::ViewModel& vm) const override;
};

struct ImageProxyViewModel : docedit::ViewModel {
    QString imageUrl;
    std::optional<double> width;
    QString align = QStringLiteral("left");
    // The alternative text is not compared: changing it keeps the component.
    bool equals(const docedit::ViewModel& o) const override;
};

// Every image node of the note, through the app's image view; without the
// host's image hooks an image keeps the framework's block look.
class ImageProxyBuilder : public docedit::ComponentBuilder {
public:
    explicit ImageProxyBuilder(blocks::BlockHostPtr host = {});
    docedit::ViewModelPtr createViewModel(const docedit::Document& doc, int index,
                                          const docedit::NodePtr& node) const override;
    std::unique_ptr<docedit::Component> createComponent(const docedit::ComponentContext& ctx,
                                                        const docedit::ViewModel& vm) const override;

private:
    blocks::BlockHostPtr host_;
    std::shared_ptr<blocks::ImageViewControllers> views_;
};

// The image's delete: the image and a caption right after it go in one batch.
docedit::RequestBatch imageDeleteRequests(const docedit::Document& doc, const QString& imageId);
// The image's metadata change; none when the node is gone or no longer an image.
std::optional<docedit::RequestBatch> imageMetadataRequests(const docedit::Document& doc, const QString& imageId,
                                                          const QString& key, const QVariant& value);

// What the app's block builders read of the editor, from the parameters
// alone (no typography in scope); the view adds its typography and commands.
blocks::BlockHostPtr blockHostFromParams(const RichDocEditorParams& params, double runtimeFontSize);
