#pragma once
// The rendered form of a note's Markdown source: the text parsed in the
// preview's dialect and cut into the blocks the preview view lays out
// (runs of rich text, display formulas with their numbers, code, collapsible
// sections, pictures). Rich text is Qt's HTML subset with the editor's look
// written into it; inline formulas are pictures of the "image://mdtex/"
// provider. Nothing here reaches outside the note: pictures are the vault's
// attachments only, raw HTML stays text.
#include "markdown/markdown_tree.h"

#include <QtCore/QString>
#include <QtGui/QColor>

#include <optional>
#include <vector>

namespace mdpreview {

// "#RRGGBB", "RRGGBB", "AARRGGBB" or "#AARRGGBB"; anything else is opaque black.
QColor parseHex(const QString& text);

// The find query's matches outside fences and inline code wrapped in "==".
QString wrapMarkOutsideCode(const QString& source, const QString& query);

// Equation numbers of one rendering, counted from 1.
class TexNumbering {
public:
    void reset() { n_ = 0; }
    int next() { return ++n_; }

private:
    int n_ = 0;
};

// A display formula without its "\tag", "\tag*" or "\notag" and the label it
// shows: "(n)" from the counter only when it has none of them.
struct TexBlockParts {
    QString tex;
    QString label;
};
TexBlockParts texBlockParts(const QString& tex, TexNumbering& numbering);

enum class ImageAlign { start, center, end };

// A picture of the preview: only "att:" and "attachment:" sources show.
struct PreviewImage {
    bool shown = false;
    QString resourceId;
    QString caption;
    std::optional<double> width;
    ImageAlign align = ImageAlign::start;
};
PreviewImage readImage(const QString& src, const QString& alt);

// The base name of a note's file without ".md.enc", ".enc" or ".md"; empty
// when it has none of them.
QString noteIdFromFileName(const QString& path);

// The editor's text settings the rendering takes.
struct Look {
    QString fontFamily;
    double fontSize = 16;
    double lineHeight = 1.5;
    QColor color = Qt::black;
};

struct Block {
    enum class Kind { rich, texBlock, code, details, image, placeholder, rule };
    Kind kind = Kind::rich;
    QString html;      // rich: the run; details: the body
    QString text;      // texBlock: the formula; code: the code; details: the title; placeholder: its text
    QString label;     // texBlock
    PreviewImage image;   // image
};

enum class Dialect {
    // The pane's preview: every syntax of the app, find marks, pictures.
    preview,
    // A collapsible section's body: the GitHub set alone.
    plain,
    // Printing: the GitHub set and formulas; marks, wiki links, the app's
    // pictures and sections stay their source text.
    print,
};

std::vector<Block> render(const QString& markdown, const Look& look, TexNumbering& numbering,
                          Dialect dialect = Dialect::preview);

// The provider address of an inline (or, in print, display) formula.
QString texImageUrl(const QString& tex, bool display, double fontPx, const QColor& color);
struct TexImageRequest {
    QString tex;
    bool display = false;
    double fontPx = 16;
    QColor color = Qt::black;
};
std::optional<TexImageRequest> parseTexImageId(const QString& id);

// Where printed HTML places an attachment's picture ("printatt:" + the
// percent-encoded resource id); the printer puts the bytes there.
QString printImageUrl(const QString& resourceId);

// A link of a rich run: "wiki:" + the percent-encoded target for wiki links,
// the href as written otherwise.
QString wikiTargetOf(const QString& link);

}  // namespace mdpreview
