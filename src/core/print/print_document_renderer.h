#pragma once
// The rich editor's document laid out for paper: every node in its own
// printed form (headings, lists, tasks, quotes, code, formulas, pictures,
// tables with their merged regions), under the note's header. The result is
// the rich text that print_document paginates; pictures are fetched once,
// through the resolver, before anything is laid out.
#include "core/doc_editor/nodes.h"
#include "models/decoration.h"
#include "models/ink/page_ink_anchor.h"
#include "services/print/print_document.h"
#include "utils/coro.h"

#include <QtCore/QDateTime>
#include <QtCore/QPointF>
#include <QtGui/QColor>

#include <functional>
#include <optional>

struct PrintTextStyle {
    // Empty: the system's default family.
    QString family;
    double fontSize = 16;
    double lineHeight = 1.6;
    QColor color = QColor(0, 0, 0, 222);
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
};

// An image URL ("att://…") to its bytes, or none.
using PrintImageResolver = std::function<QCoro::Task<std::optional<QByteArray>>(QString url)>;

namespace print_render {

// The document as printable rich text for a body `contentWidth` CSS pixels
// wide. A picture the resolver cannot give is left out; the rest prints.
QCoro::Task<PrintContent> renderDocument(RichPrintDocument document, QString title, PrintImageResolver resolver,
                                         double contentWidth);

// The numeral of an ordered item in the simple style: "4." at levels 0, 3,
// …; "4)" at 1; "(4)" at 2.
QString orderedNumeral(qint64 number, int level);

}  // namespace print_render
