#pragma once
// The rich editor's document laid out for paper: every node in its own
// printed form (headings, lists, tasks, quotes, code, formulas, pictures,
// tables with their merged regions), under the note's header. The result is
// the rich text that print_document paginates; pictures are fetched once,
// through the resolver, before anything is laid out.
#include "core/blocks/list_numbering.h"
#include "core/doc_editor/nodes.h"
#include "models/decoration.h"
#include "models/ink/page_ink_anchor.h"
#include "services/print/print_document.h"
#include "utils/coro.h"

#include <QtCore/QDateTime>
#include <QtCore/QPointF>
#include <QtGui/QColor>
#include <QtGui/QImage>

#include <functional>
#include <optional>

struct PrintTextStyle {
    // Empty: the system's default family.
    QString family;
    double fontSize = 16;
    double lineHeight = 1.6;
    QColor color = QColor(0, 0, 0, 222);
};

// A diagram drawn beforehand: the picture and the scale it was drawn at.
struct PrintDiagramPicture {
    QImage image;
    double renderScale = 1;
};

// Everything a rich note prints with besides its page setup and title.
struct RichPrintDocument {
    QList<docedit::NodePtr> nodes;
    PrintTextStyle baseTextStyle;
    std::optional<QString> headerPresetId;
    std::optional<QString> coverImageId;
    std::optional<QString> subtitle;
    std::optional<QString> authorLine;
    std::optional<QString> abstractText;
    QStringList tags;
    QDateTime updatedAt;
    bool firstLineIndentEnabled = false;
    QList<Decoration> decorations;
    // Decoration id to its place in the editor's document coordinates.
    QHash<QString, QPointF> decorationDocPositions;
    double editorMarginLeftPx = 0;
    double editorMarginTopPx = 0;
    double editorPageHeightPx = 0;
    QString paperColorHex = QStringLiteral("#FFFFFF");
    bool showDecorations = true;
    double decorationFontScale = 1;
    std::optional<QString> pageInkBlobId;
    PageInkAnchors pageInkAnchors;
    // Pictures decoded beforehand, by the address an image node names
    // (resource id, "qv://asset/…", "att://…", "attachment://…"): asked
    // before the resolver, so a writer that lays out many pages decodes once.
    QHash<QString, QImage> imageMap;
    OrderedListHierarchyStyle orderedListStyle = OrderedListHierarchyStyle::simple;
    // Node index -> ordinal, for content cut out of a longer note whose
    // numbering runs on; without them ordered items are numbered here.
    std::optional<QHash<int, qint64>> listNumbers;
    // Trimmed diagram source -> its picture; when set, only these are drawn
    // and the render service is not asked.
    std::optional<QHash<QString, PrintDiagramPicture>> diagramMap;
    // The first eligible paragraph opens with a large initial.
    bool dropCapEnabled = false;
    // Replaces the base style's colour for all ink.
    std::optional<QColor> textColor;
    // Handwriting canvases drawn beforehand, by node id; a canvas without
    // one prints as an empty framed box of its proportions.
    QHash<QString, QImage> inkCanvasImages;
    // The height of a page's content: a picture taller is scaled to fit.
    // 0 leaves pictures as they are.
    double pageContentHeight = 0;
};

// An image URL ("att://…") to its bytes, or none.
using PrintImageResolver = std::function<QCoro::Task<std::optional<QByteArray>>(QString url)>;

namespace print_render {

// The document as printable rich text for a body `contentWidth` CSS pixels
// wide. A picture the resolver cannot give is left out; the rest prints.
QCoro::Task<PrintContent> renderDocument(RichPrintDocument document, QString title, PrintImageResolver resolver,
                                         double contentWidth);

// Every handwriting canvas of the nodes drawn on white with its strokes
// (loaded through the resolver as "att://" + blob id), by node id. A canvas
// whose strokes cannot be loaded is drawn without them.
QCoro::Task<QHash<QString, QImage>> prepareInkCanvases(QList<docedit::NodePtr> nodes, PrintImageResolver resolver);

// The marker of an ordered item in that style (the simple one is orderedNumeral).
QString orderedMarker(qint64 number, int level, OrderedListHierarchyStyle style);

// The node that opens with a drop cap, -1 for none: the first plain
// paragraph with two or more characters that does not follow a heading.
int dropCapNode(const QList<docedit::NodePtr>& nodes);

// The numeral of an ordered item in the simple style: "4." at levels 0, 3,
// …; "4)" at 1; "(4)" at 2.
QString orderedNumeral(qint64 number, int level);

}  // namespace print_render
