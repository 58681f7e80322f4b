#pragma once
// The ready-made diagrams of the block's and the full-screen editor's
// template pickers: one per diagram kind the block recognises, two of them
// flowcharts, in the order both pickers show them.
#include <QtCore/QList>
#include <QtCore/QString>

struct DiagramTemplate {
    QString key;
    // Lines joined by "\n", indented with spaces, no line break at the end.
    QString code;
    // Material icon name.
    QString icon;
};

const QList<DiagramTemplate>& kDiagramTemplates();
// The template's name in the interface language; the key when it has none.
QString diagramTemplateLabel(const QString& key);
// A card's preview: the first three lines of the code.
QString diagramTemplatePreview(const DiagramTemplate& t);
// The icon glyph a card shows: the template's when it is a known one, else "schema".
QString diagramTemplateIcon(const QString& icon);
