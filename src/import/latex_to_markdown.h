#pragma once
// LaTeX sources as Markdown: a fixed pipeline of text passes, not a TeX
// parser. Code, mathematics and escaped "$", "{" and "}" are cut out first
// as placeholder tokens and put back last, so no later pass changes them.
#include "import/import_result.h"

#include <QtCore/QString>
#include <QtCore/QStringList>

namespace latex_import {

// Pictures stay links to the paths the source names: `images` is empty.
DocumentParseResult convertTexToMarkdown(const QString& tex);

// One conversion; its placeholders live as long as it does.
class LatexToMarkdown {
public:
    QString convert(QString text);

private:
    QString protect(const QString& text);
    QString protectCodeEnvironments(const QString& text);
    static QString lstLanguage(const QString& options);
    static QString normalizeCheckboxItems(QString text);
    QString protectStructuralEscapes(QString text);
    static QString stripComments(const QString& text);
    static QString stripLineComment(const QString& line);
    QString protectMath(QString text);
    static QString stripPreambleAndStructural(QString text);
    static QString convertEnvironments(QString text);
    static QString convertTabular(const QString& spec, const QString& body);
    static QString convertQuote(const QString& body);
    static QString convertLists(const QString& text);
    static QString convertSectioning(QString text);
    static QString convertInlineCommands(QString text);
    static QString unescapeSpecials(QString text);
    static QString degradeUnknownCommands(QString text);
    static QString collapseBlankLines(const QString& text);
    QString restore(QString text) const;

    QStringList placeholders_;
};

}  // namespace latex_import
