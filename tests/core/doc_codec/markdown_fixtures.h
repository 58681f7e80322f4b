#pragma once
// Reading Markdown with repeatable ids, and a one-line description of each
// node, so that a table of cases can state what a text reads as.
#include "codec_fixtures.h"

#include "core/doc_codec/codec_chars.h"
#include "core/doc_codec/draft_text.h"
#include "core/doc_codec/markdown_reader.h"

namespace markdown_fixtures {

using namespace codec_fixtures;

struct Reader {
    int counter = 0;
    QHash<QString, blocks::TaskReminderData> reminders;
    doc_codec::MarkdownReadContext context() {
        doc_codec::MarkdownReadContext ctx;
        ctx.nid = [this] { return QStringLiteral("n_1_%1").arg(counter++); };
        ctx.setTaskReminder = [this](const QString& id, const blocks::TaskReminderData& d) { reminders.insert(id, d); };
        return ctx;
    }
    QList<NodePtr> read(const QString& md) { return doc_codec::markdownToParagraphNodes(md, context()); }
};

// Style sentinels dropped, invisible characters named.
inline QString shown(QString text) {
    text.removeIf([](QChar c) { return doc_codec::isStyleSentinel(c); });
    text.replace(QChar(doc_codec::kZeroWidthSpace), QStringLiteral("<zwsp>"));
    text.replace(QChar(0xFFFC), QStringLiteral("<fx>"));
    text.replace(u'\n', QStringLiteral("\\n"));
    return text;
}

inline QString metaText(const NodePtr& n, const char* key) { return n->meta(QString::fromLatin1(key)).toString(); }

inline bool carries(const AttributedText& t, const QString& id) {
    for (const auto& s : t.spans()) {
        if (s.attribution->id() == id) return true;
    }
    return false;
}

// "h2:Title", "task[x]1:done", "ol0:item", "code(js):x", "image(att://a w=300 center)", …
inline QString describe(const NodePtr& n) {
    if (auto* t = nodeAs<TaskNode>(n)) {
        return QStringLiteral("task[%1]%2:%3").arg(t->isComplete() ? QChar(u'x') : QChar(u' ')).arg(t->indent()).arg(shown(t->text().text()));
    }
    if (auto* l = nodeAs<ListItemNode>(n)) {
        return QStringLiteral("%1%2:%3")
            .arg(l->type() == ListItemType::Ordered ? QStringLiteral("ol") : QStringLiteral("ul"))
            .arg(l->indent())
            .arg(shown(l->text().text()));
    }
    if (auto* i = nodeAs<ImageNode>(n)) {
        QString s = QStringLiteral("image(") + i->imageUrl();
        if (i->metadata().contains(QStringLiteral("width"))) s += QStringLiteral(" w=") + metaText(n, "width");
        return s + u' ' + metaText(n, "align") + u')';
    }
    if (auto* t = nodeAs<table::QVTableNode>(n)) {
        QStringList rows;
        for (const auto& row : t->cells()) {
            QStringList cells;
            for (const auto& c : row) cells << shown(c.text());
            rows << cells.join(u',');
        }
        return QStringLiteral("table[") + rows.join(u';') + u']';
    }
    if (auto* c = nodeAs<blocks::QVCollapsibleBlockNode>(n)) {
        return QStringLiteral("details%1:%2|%3")
            .arg(c->isExpanded() ? QStringLiteral("(open)") : QString())
            .arg(shown(c->titleText().text()), shown(c->contentText().text()));
    }
    auto* p = nodeAs<ParagraphNode>(n);
    if (!p) return n->kind();
    const QString text = shown(p->text().text());
    const QString qv = metaText(n, "qvBlockType");
    if (p->metadata().contains(QStringLiteral("qvHeadingLevel"))) return QStringLiteral("h%1:%2").arg(metaText(n, "qvHeadingLevel"), text);
    if (doc_codec::blockTypeIs(*p, QStringLiteral("blockquote"))) return QStringLiteral(">:") + text;
    if (qv == u"code_block") {
        return QStringLiteral("code(%1):%2").arg(metaText(n, "language"), text);
    }
    if (qv == u"diagram") return QStringLiteral("diagram:") + text;
    if (qv == u"math_block") return QStringLiteral("math:") + text;
    if (qv == u"hr") return QStringLiteral("hr");
    if (qv == u"asset") return QStringLiteral("asset(%1 %2):%3").arg(metaText(n, "resource_id"), metaText(n, "mime"), text);
    if (qv == u"image_caption") return QStringLiteral("caption:") + text;
    if (qv == u"ref_block") {
        return QStringLiteral("ref(%1 %2 %3 %4)")
            .arg(metaText(n, "ref_mode"), metaText(n, "target_title"), metaText(n, "target_block_id"), metaText(n, "ref_preview"));
    }
    if (p->metadata().contains(QStringLiteral("embedTarget"))) return QStringLiteral("embed(") + metaText(n, "embedTarget") + u')';
    if (carries(p->text(), QStringLiteral("table_line"))) return QStringLiteral("tline:") + text;
    if (carries(p->text(), QStringLiteral("code_fence_marker"))) return QStringLiteral("fenceline:") + text;
    if (carries(p->text(), QStringLiteral("code_block"))) return QStringLiteral("codeline:") + text;
    return QStringLiteral("p:") + text;
}

inline QString describeAll(const QList<NodePtr>& nodes) {
    QStringList parts;
    for (const NodePtr& n : nodes) parts << describe(n);
    return parts.join(QStringLiteral(" | "));
}

}  // namespace markdown_fixtures
