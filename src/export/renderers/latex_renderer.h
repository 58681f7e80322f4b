#pragma once
// One note as a complete LaTeX source of the article class. CJK text turns
// the preamble to XeLaTeX with ctex; a character outside the Basic
// Multilingual Plane names XeLaTeX on the first line too. Code and diagram
// source go into listings in an environment whose end no line of theirs can
// spell; URLs are escaped so that no brace or backslash of theirs reaches
// TeX; the diagram comment stays one line.
#include "export/export_context.h"
#include "export/models/export_document.h"
#include "export/renderers/export_renderer.h"
#include "utils/ordered_map.h"

#include <QCoro/QCoroTask>
#include <QtCore/QString>
#include <QtCore/QStringList>

class LatexRenderer : public TextExportRenderer {
public:
    ExportFormat format() const override { return ExportFormat::latex; }
    QCoro::Task<QString> renderToString(const ExportDocument& document, const ExportContext& context) override;
    QString render(const ExportDocument& document);

    static bool isCjk(QChar c);
    static bool textHasCjk(const QString& text);
    // The listings name of a code block's language, empty for none.
    static QString lstLanguage(const QString& language);
    // Backslash, braces and line breaks percent-encoded, then "%" and "#"
    // escaped: what \href reads back as the URL.
    static QString escapeUrl(const QString& url);
    // Six hex digits upper-cased from "#rrggbb…", else empty.
    static QString hexNoHash(const std::optional<QString>& color);

    bool hasCjk() const { return hasCjk_; }

private:
    QString escapeLatex(const QString& text);
    QString renderTextRun(const ExportTextRun& run);
    QString renderBlock(const ExportBlock& block);
    QString renderListGroup(const QList<ExportBlock>& items);
    qsizetype emitListLevel(QString& out, const QList<ExportBlock>& items, qsizetype start, int level);
    QString renderTable(const ExportBlock& block);
    QString renderImage(const ExportBlock& block);
    QString listing(const QString& code, const QString& options);
    QString preamble(const ExportMetadata& meta);

    OrderedMap<QString, ResolvedResource> resources_;
    bool hasCjk_ = false;
    bool outsideBmp_ = false;
    // The environment of listings whose code spells "\end{lstlisting}".
    QString guardedListing_;
    bool usesGuardedListing_ = false;
};
