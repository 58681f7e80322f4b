#pragma once
// An export document back as editor nodes, for the writer that prints a
// note as the editor shows it: paragraphs (headings, quotes, code, formulas
// and the other block kinds named by their "blockType"), list items, tasks,
// pictures and tables, each under its block's id, with the inline marks the
// print renderer draws. The converter keeps no state.
#include "core/doc_editor/nodes.h"
#include "export/models/export_document.h"

#include <QtCore/QList>

namespace export_marks {

// The converter's own value marks; each merges only with an equal value of
// its own class. Ids: "font_size", "text_color", "highlight", "math_inline", "wikilink".
class FontSize : public docedit::Attribution {
public:
    explicit FontSize(double scale) : scale_(scale) {}
    QString id() const override { return QStringLiteral("font_size"); }
    double scale() const { return scale_; }
    // A NaN scale equals nothing.
    bool equals(const docedit::Attribution& other) const override;

private:
    double scale_;
};

// A value the print renderer reads as a ValueAttribution's (the TeX of "math_inline").
class Valued : public docedit::ValueAttribution {
public:
    Valued(QString id, QString value) : docedit::ValueAttribution(std::move(id), std::move(value)) {}
    bool equals(const docedit::Attribution& other) const override;
};

}  // namespace export_marks

class DocumentConverter {
public:
    // One node per block in block order; a document without blocks gives
    // one empty paragraph "empty-" and the time in milliseconds.
    QList<docedit::NodePtr> convert(const ExportDocument& document) const;
    docedit::NodePtr convertBlock(const ExportBlock& block) const;
    // The run's text with its spans: spans past the end are clamped or
    // dropped; where two spans of one kind disagree (two colours) the earlier
    // keeps the shared characters and the later takes the rest.
    docedit::AttributedText buildAttributedText(const ExportTextRun& run) const;
    docedit::AttributionPtr spanTypeToAttribution(const ExportSpan& span) const;
};
