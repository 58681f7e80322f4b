#include "widgets/rich_doc_editor/rich_doc_editor_block_kinds.h"

#include "core/doc_codec/codec_chars.h"
#include "core/doc_codec/ecma_regex.h"
#include "core/doc_codec/meta_values.h"
#include "core/doc_editor/nodes.h"

#include <QtCore/QStringList>

namespace {

QString blockType(const docedit::ParagraphNode& p) {
    return doc_codec::metaString(p, QStringLiteral("qvBlockType")).value_or(QString());
}

}  // namespace

bool isHrNode(const docedit::ParagraphNode& p) {
    if (blockType(p) == QStringLiteral("hr")) return true;
    if (p.text().length() > 0 && p.text().hasAttributionIdAt(0, doc_codec::ids::kHrLine)) return true;
    QString t = p.text().text();
    if (t == doc_codec::kZwsp) t.clear();
    t = doc_codec::codecTrimmed(t);
    return !t.isEmpty() && doc_codec::codecPattern(QStringLiteral("hr_text")).match(t).hasMatch();
}

bool isCodeBlockNode(const docedit::ParagraphNode& p) { return blockType(p) == QStringLiteral("code_block"); }

bool isAtomicParagraphNode(const docedit::ParagraphNode& p) {
    if (isHrNode(p)) return true;
    static const QStringList kinds = {QStringLiteral("hr"),      QStringLiteral("asset"),
                                      QStringLiteral("math_block"), QStringLiteral("code_block"),
                                      QStringLiteral("diagram"), QStringLiteral("canvas"),
                                      QStringLiteral("ink_canvas")};
    return kinds.contains(blockType(p));
}

bool isEmbeddedBlockNode(const docedit::NodePtr& node) {
    if (!node) return false;
    if (docedit::nodeAs<docedit::ImageNode>(node)) return true;
    const auto* p = docedit::nodeAs<docedit::ParagraphNode>(node);
    if (!p) return false;
    if (p->metaIsAttribution(QStringLiteral("blockType"), QStringLiteral("diagram"))) return true;
    const QString kind = blockType(*p);
    return kind == QStringLiteral("canvas") || kind == QStringLiteral("ink_canvas");
}
