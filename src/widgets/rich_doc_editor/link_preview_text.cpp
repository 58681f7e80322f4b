#include "widgets/rich_doc_editor/link_preview_text.h"

#include "utils/bilingual.h"
#include "widgets/dialogs/dialog_host.h"

#include <QtGui/QTextBlock>
#include <QtGui/QTextCursor>
#include <QtGui/QTextDocument>

#include <algorithm>

namespace detail_link_preview_text {

// Sizes are given in the card's pixels; rich text keeps fractional sizes
// only as points (96 dpi).
double points(double px) { return px * 0.75; }

QColor withAlpha(QColor c, double alpha) {
    c.setAlphaF(alpha);
    return c;
}

}  // namespace detail_link_preview_text

QString linkPreviewRichText(const QString& markdown, const QColor& text, const QColor& ink) {
    using namespace detail_link_preview_text;
    QTextDocument doc;
    doc.setMarkdown(markdown, QTextDocument::MarkdownDialectGitHub);

    // Images first, from the end so earlier positions stay valid.
    QList<std::pair<int, int>> images;
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment f = it.fragment();
            if (f.isValid() && f.charFormat().isImageFormat()) images.append({f.position(), f.length()});
        }
    }
    std::reverse(images.begin(), images.end());
    const QColor grey(0x9e, 0x9e, 0x9e);
    for (const auto& [position, length] : images) {
        QTextCursor cursor(&doc);
        cursor.setPosition(position);
        cursor.setPosition(position + length, QTextCursor::KeepAnchor);
        QTextCharFormat icon;
        icon.setFontFamilies({DialogIcons::fontFamily()});
        icon.setFontPointSize(points(14));
        icon.setForeground(grey);
        cursor.insertText(DialogIcons::glyph(QStringLiteral("image")), icon);
        QTextCharFormat label;
        label.setFontPointSize(points(11));
        label.setForeground(grey);
        cursor.insertText(QStringLiteral(" ") + bilingual(QStringLiteral("[Image]"), QStringLiteral("[图片]")), label);
    }

    const QColor body = withAlpha(text, 0.9);
    const QColor faint = withAlpha(ink, 0.05);
    // Formats are collected first: setting them merges and splits fragments.
    struct Styled {
        int position;
        int length;
        QTextCharFormat format;
    };
    QList<Styled> styled;
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
        QTextCursor cursor(block);
        QTextBlockFormat blockFormat = block.blockFormat();
        blockFormat.setLineHeight(150, QTextBlockFormat::ProportionalHeight);
        const bool quote = blockFormat.intProperty(QTextFormat::BlockQuoteLevel) > 0;
        const bool codeBlock = blockFormat.hasProperty(QTextFormat::BlockCodeFence) ||
                               blockFormat.hasProperty(QTextFormat::BlockCodeLanguage);
        if (quote || codeBlock) blockFormat.setBackground(faint);
        if (quote) {
            blockFormat.setLeftMargin(8);
            blockFormat.setRightMargin(0);
        }
        const int heading = blockFormat.headingLevel();
        // Headings are sized by their text below; a heading block would
        // bring the rich text's own large heading sizes.
        blockFormat.setHeadingLevel(0);
        cursor.setBlockFormat(blockFormat);
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment f = it.fragment();
            if (!f.isValid()) continue;
            QTextCharFormat format = f.charFormat();
            // The image placeholders keep their grey.
            if (format.fontFamilies().toStringList().contains(DialogIcons::fontFamily()) ||
                format.foreground().color() == grey)
                continue;
            // Qt's reader makes "_x_" an underline; in Markdown it is emphasis.
            if (format.fontUnderline() && !format.isAnchor()) {
                format.setFontUnderline(false);
                format.setFontItalic(true);
            }
            if (heading == 1 || heading == 2) {
                format.setFontPointSize(points(heading == 1 ? 14 : 13));
                format.setFontWeight(QFont::Bold);
                format.setForeground(text);
            } else if (format.fontFixedPitch() || codeBlock) {
                format.setFontPointSize(points(11));
                format.setFontFamilies({QStringLiteral("monospace")});
                format.setBackground(faint);
                format.setForeground(body);
            } else {
                format.setFontPointSize(points(12.5));
                format.setForeground(body);
            }
            styled.append({f.position(), f.length(), format});
        }
    }
    for (const Styled& s : std::as_const(styled)) {
        QTextCursor c(&doc);
        c.setPosition(s.position);
        c.setPosition(s.position + s.length, QTextCursor::KeepAnchor);
        c.setCharFormat(s.format);
    }
    return doc.toHtml();
}
