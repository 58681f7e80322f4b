#include "export/renderers/markdown_decoration_summary.h"

#include <exception>

namespace markdown_decoration_summary {

QString anchorHint(const Decoration& decoration, const QHash<QString, QString>& headingTexts) {
    if (decoration.anchor.rel == AnchorRelation::free || !decoration.anchor.blockId) return {};
    const QString& blockId = *decoration.anchor.blockId;
    const auto heading = headingTexts.constFind(blockId);
    if (heading != headingTexts.constEnd() && !heading->isEmpty()) {
        return QStringLiteral("near \"") + *heading + u'"';
    }
    return QStringLiteral("near block ") + blockId;
}

QString labelForDecoration(const Decoration& decoration) {
    switch (decoration.kind) {
    case DecorationKind::sticker: return QStringLiteral("sticker (") + decoration.resourceId + u')';
    case DecorationKind::tape: return QStringLiteral("tape (") + decoration.resourceId + u')';
    case DecorationKind::stamp: return QStringLiteral("stamp (") + decoration.resourceId + u')';
    case DecorationKind::stickyNote: break;
    }
    QString text;
    if (decoration.extras && decoration.extras->is_object()) {
        const auto it = decoration.extras->find("text");
        if (it != decoration.extras->end() && it->is_string()) text = json::toQ(it->get<std::string>());
    }
    if (text.isEmpty()) return QStringLiteral("sticky note");
    if (text.size() > 60) text = text.left(60) + QChar(0x2026);
    return QStringLiteral("sticky note: \"") + text + u'"';
}

QString symbolFor(DecorationKind kind) {
    switch (kind) {
    case DecorationKind::sticker: return QStringLiteral("\u2728");
    case DecorationKind::tape: return QStringLiteral("\U0001F4CE");
    case DecorationKind::stamp: return QStringLiteral("\U0001F3F7\uFE0F");
    case DecorationKind::stickyNote: return QStringLiteral("\U0001F4DD");
    }
    return {};
}

}  // namespace markdown_decoration_summary

QString buildMarkdownDecorationSummary(const QList<Json>& decorations, const QHash<QString, QString>& headingTexts) {
    namespace d = markdown_decoration_summary;
    QStringList lines;
    for (const Json& object : decorations) {
        Decoration decoration;
        try {
            decoration = Decoration::fromJson(object);
        } catch (const std::exception&) {
            continue;
        }
        QString line = QStringLiteral("- ") + d::symbolFor(decoration.kind) + u' ' + d::labelForDecoration(decoration);
        const QString hint = d::anchorHint(decoration, headingTexts);
        if (!hint.isEmpty()) line += QStringLiteral(" \u2014 *") + hint + u'*';
        lines << line;
    }
    if (lines.isEmpty()) return {};
    return QStringLiteral("\n---\n\n### Decorations\n\n") + lines.join(u'\n') + u'\n';
}
