#include "core/doc_codec/block_reader.h"

#include "core/blocks/block_side_data.h"
#include "core/blocks/collapsible_block_node.h"
#include "core/doc_codec/block_index.h"
#include "core/doc_codec/codec_chars.h"
#include "core/doc_codec/draft_envelope.h"
#include "core/doc_codec/ecma_regex.h"
#include "core/doc_codec/legacy_normalization.h"
#include "core/doc_codec/meta_values.h"
#include "core/table/qv_table_node.h"
#include "models/ink/ink_canvas_attrs.h"
#include "models/resource_urls.h"

#include <QtCore/QRegularExpression>
#include <QtCore/QVector>

#include <algorithm>
#include <map>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace doc_codec {

namespace detail_block_reader {

using docedit::AttributedText;
using docedit::Metadata;
using docedit::NodePtr;

const Json& emptyJsonObject() {
    static const Json o = Json::object();
    return o;
}

const Json* memberOf(const Json& obj, const char* key) {
    if (!obj.is_object()) return nullptr;
    auto it = obj.find(key);
    return it == obj.end() ? nullptr : &*it;
}

std::optional<QString> stringOf(const Json& obj, const char* key) {
    const Json* v = memberOf(obj, key);
    if (!v || !v->is_string()) return std::nullopt;
    return json::toQ(v->get_ref<const std::string&>());
}

std::optional<QString> nonEmptyStringOf(const Json& obj, const char* key) {
    auto s = stringOf(obj, key);
    if (!s || s->isEmpty()) return std::nullopt;
    return s;
}

std::optional<qint64> integerOf(const Json& obj, const char* key) {
    const Json* v = memberOf(obj, key);
    if (!v || !v->is_number_integer()) return std::nullopt;
    return v->get<qint64>();
}

QVariant named(const QString& id) { return QVariant::fromValue(docedit::named(id)); }

// Step A: U+FFFC characters named by a formula span become placeholders.
AttributedText buildAtWithMathPlaceholders(const QString& text, const Json& spans) {
    QHash<int, QString> formulas;
    if (spans.is_array()) {
        for (const Json& s : spans) {
            if (!s.is_object()) continue;
            auto kind = stringOf(s, "kind");
            auto start = integerOf(s, "start");
            const Json* data = memberOf(s, "data");
            if (!kind || *kind != u"math_inline_new" || !start || !data) continue;
            if (auto latex = nonEmptyStringOf(*data, "latex")) formulas.insert(int(*start), *latex);
        }
    }
    if (formulas.isEmpty() || !text.contains(QChar(kObjectReplacement))) return AttributedText(text);
    AttributedText out;
    qsizetype segment = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i) != QChar(kObjectReplacement)) continue;
        auto it = formulas.constFind(int(i));
        if (it == formulas.cend()) continue;
        out.insert(out.length(), text.mid(segment, i - segment));
        out.insertPlaceholder(out.length(), std::make_shared<docedit::InlineMathPlaceholder>(*it));
        segment = i + 1;
    }
    out.insert(out.length(), text.mid(segment));
    return out;
}

struct RichText {
    QString text;
    Json spans;
};

RichText richTextOf(const Json& content) {
    RichText r;
    r.text = stringOf(content, "text").value_or(QString());
    const Json* spans = memberOf(content, "spans");
    r.spans = spans && spans->is_array() ? *spans : Json::array();
    return r;
}

// Steps A and B for a text/spans pair (titles, bodies, cells).
AttributedText buildRich(const QString& text, const Json& spans) {
    AttributedText at = buildAtWithMathPlaceholders(text, spans);
    applyBlocksV1InlineSpansToAttributedText(at, spans);
    return at;
}

void setTextAlign(Metadata& meta, const Json& attrs) {
    if (auto align = stringOf(attrs, "align"); align && *align != u"left") {
        meta.insert(QStringLiteral("textAlign"), *align);
    }
}

bool isLoadingPlaceholderText(const QString& text) {
    const QString t = codecTrimmed(text);
    return (t.startsWith(QStringLiteral("正在加载文档")) || t.startsWith(QStringLiteral("Loading document"))) &&
           (t.contains(QStringLiteral("KB")) || t.contains(QStringLiteral("blocks"))) && t.endsWith(QStringLiteral("..."));
}

struct Reader {
    const BlockReadContext& ctx;
    QList<NodePtr> out;
    // Only drafts of the older format hold formulas as "$…$" text: in any
    // other, a dollar sign is one the user typed.
    bool dollarFormulas = false;

    QString newId() { return ctx.nid ? ctx.nid() : docedit::newNodeId(); }

    void readImage(const QString& id, const Json& attrs, const Json& content) {
        std::optional<QString> resourceId = nonEmptyStringOf(content, "resource_id");
        QString url;
        if (resourceId) {
            url = links::attachmentUrlForResourceId(*resourceId);
        } else {
            auto u = nonEmptyStringOf(content, "url");
            if (!u) return;
            url = *u;
            resourceId = links::resourceIdFromAttachmentUrl(url);
        }
        Metadata meta;
        for (const char* key : {"width", "align"}) {
            const Json* v = memberOf(attrs, key);
            if (v && !v->is_null()) meta.insert(QString::fromLatin1(key), metaValueFromJson(*v));
        }
        if (resourceId) meta.insert(QStringLiteral("resource_id"), *resourceId);
        out.append(std::make_shared<docedit::ImageNode>(id, url, QString(), meta));
        if (auto alt = nonEmptyStringOf(content, "alt")) {
            Metadata caption{{QStringLiteral("qvBlockType"), QStringLiteral("image_caption")},
                             {QStringLiteral("_captionFor"), id}};
            out.append(std::make_shared<docedit::ParagraphNode>(newId(), AttributedText(*alt), caption));
        }
    }

    void readCollapsible(const QString& id, const Json& attrs, const Json& content) {
        auto pair = [&](const char* key) {
            const Json* v = memberOf(content, key);
            if (!v || !v->is_object()) return AttributedText();
            const RichText r = richTextOf(*v);
            return buildRich(r.text, r.spans);
        };
        const Json* expanded = memberOf(attrs, "expanded");
        out.append(std::make_shared<blocks::QVCollapsibleBlockNode>(pair("body"), id, expanded && *expanded == true,
                                                                    pair("title")));
    }

    void readTable(const QString& id, const Json& attrs, const Json& content) {
        auto dimension = [&](const char* key) {
            auto v = integerOf(content, key);
            return v && *v > 0 ? int(std::min<qint64>(*v, 100000)) : 2;
        };
        const int rows = dimension("rows");
        const int cols = dimension("cols");
        QList<table::CellRow> cells(rows, table::CellRow(cols));
        QList<table::CellImageRow> images(rows, table::CellImageRow(cols));
        if (const Json* grid = memberOf(content, "cells"); grid && grid->is_array()) {
            for (int r = 0; r < rows && r < int(grid->size()); ++r) {
                const Json& row = (*grid)[r];
                if (!row.is_array()) continue;
                for (int c = 0; c < cols && c < int(row.size()); ++c) {
                    const Json& cell = row[c];
                    if (!cell.is_object()) continue;
                    const RichText rt = richTextOf(cell);
                    cells[r][c] = buildRich(rt.text, rt.spans);
                    if (stringOf(cell, "type").value_or(QString()) == u"asset") {
                        if (auto res = nonEmptyStringOf(cell, "resource_id")) images[r][c] = *res;
                    }
                }
            }
        }
        Json meta = Json::object();
        if (attrs.is_object()) {
            for (auto it = attrs.begin(); it != attrs.end(); ++it) {
                if (!it.value().is_null()) meta[it.key()] = it.value();
            }
        }
        out.append(std::make_shared<table::QVTableNode>(std::move(cells), id, std::move(images), std::move(meta)));
    }

    void readEmbedded(const QString& id, const QString& type, const Json& attrs, const Json& content) {
        Metadata meta{{QStringLiteral("qvBlockType"), type}};
        if (type == u"canvas") {
            if (const Json* d = memberOf(content, "canvas_data"); d && d->is_object()) {
                meta.insert(QStringLiteral("canvasData"), jsonVariant(*d));
            }
        } else if (type == u"deck") {
            if (const Json* d = memberOf(content, "deck_data"); d && d->is_object()) {
                meta.insert(QStringLiteral("deckData"), jsonVariant(*d));
            }
        } else {
            meta.insert(QStringLiteral("qvInkCanvasAttrs"), QVariant::fromValue(InkCanvasAttrs::fromJson(attrs)));
        }
        out.append(std::make_shared<docedit::ParagraphNode>(id, AttributedText(kZwsp), meta));
    }

    // A block text without placeholders, U+200B when empty, spans only over
    // stored text.
    AttributedText plainBlockText(const QString& text, const Json& spans) {
        AttributedText at(text.isEmpty() ? kZwsp : text);
        if (!text.isEmpty()) applyBlocksV1InlineSpansToAttributedText(at, spans);
        return at;
    }

    void readTextBlock(const QString& id, const QString& type, const Json& attrs, const Json& content) {
        static const QSet<QString> noText = {QStringLiteral("hr"), QStringLiteral("embed")};
        const Json* textMember = memberOf(content, "text");
        const bool hasText = textMember && textMember->is_string();
        // Rules and embeds are written without text and read without it.
        if (!hasText && !noText.contains(type)) return;
        QString text = hasText ? json::toQ(textMember->get_ref<const std::string&>()) : QString();
        Json spans = Json::array();
        if (const Json* s = memberOf(content, "spans"); s && s->is_array()) spans = *s;

        static const QSet<QString> richTypes = {
            QStringLiteral("blockquote"), QStringLiteral("asset"),         QStringLiteral("ref_block"),
            QStringLiteral("embed"),      QStringLiteral("image_caption"), QStringLiteral("paragraph"),
            QStringLiteral("heading"),    QStringLiteral("list_item"),     QStringLiteral("todo_item")};
        if (dollarFormulas && richTypes.contains(type)) {
            std::tie(text, spans) = normalizeLegacyInlineMathDollarInBlocks(text, spans);
        }

        Metadata meta;
        if (type == u"blockquote") {
            meta.insert(QStringLiteral("blockType"), named(ids::kBlockquote));
            setTextAlign(meta, attrs);
            AttributedText at = buildAtWithMathPlaceholders(text.isEmpty() ? kZwsp : text, spans);
            if (!text.isEmpty()) applyBlocksV1InlineSpansToAttributedText(at, spans);
            out.append(std::make_shared<docedit::ParagraphNode>(id, at, meta));
        } else if (type == u"asset") {
            meta.insert(QStringLiteral("blockType"), named(QStringLiteral("asset_block")));
            meta.insert(QStringLiteral("qvBlockType"), QStringLiteral("asset"));
            meta.insert(QStringLiteral("resource_id"), stringOf(attrs, "resource_id").value_or(QString()));
            meta.insert(QStringLiteral("mime"), stringOf(attrs, "mime").value_or(QString()));
            if (const Json* size = memberOf(attrs, "size_bytes"); size && size->is_number()) {
                const qint64 bytes = size->is_number_integer() ? size->get<qint64>() : qint64(size->get<double>());
                meta.insert(QStringLiteral("size_bytes"), QVariant::fromValue<qlonglong>(bytes));
            }
            out.append(std::make_shared<docedit::ParagraphNode>(id, plainBlockText(text, spans), meta));
        } else if (type == u"math_block") {
            meta.insert(QStringLiteral("blockType"), named(QStringLiteral("math_block")));
            meta.insert(QStringLiteral("qvBlockType"), QStringLiteral("math_block"));
            out.append(std::make_shared<docedit::ParagraphNode>(id, plainBlockText(text, spans), meta));
        } else if (type == u"diagram") {
            meta.insert(QStringLiteral("blockType"), named(QStringLiteral("diagram")));
            meta.insert(QStringLiteral("qvBlockType"), QStringLiteral("diagram"));
            // A value of the wrong type is left out on its own; it never costs
            // the block or the note.
            meta.insert(QStringLiteral("diagramLanguage"), stringOf(attrs, "language").value_or(QStringLiteral("mermaid")));
            if (const Json* o = memberOf(attrs, "options"); o && o->is_object()) {
                meta.insert(QStringLiteral("diagramOptions"), jsonVariant(*o));
            }
            if (const Json* w = memberOf(attrs, "displayWidth"); w && w->is_number()) {
                meta.insert(QStringLiteral("diagramWidth"), w->get<double>());
            }
            if (const Json* w = memberOf(attrs, "renderWidth"); w && w->is_number()) {
                meta.insert(QStringLiteral("diagramRenderWidth"),
                            QVariant::fromValue<qlonglong>(w->is_number_integer() ? w->get<qint64>()
                                                                                  : qint64(w->get<double>())));
            }
            if (auto align = stringOf(attrs, "align")) meta.insert(QStringLiteral("diagramAlign"), *align);
            out.append(std::make_shared<docedit::ParagraphNode>(id, plainBlockText(text, spans), meta));
        } else if (type == u"ref_block") {
            meta.insert(QStringLiteral("blockType"), named(QStringLiteral("ref_block")));
            meta.insert(QStringLiteral("qvBlockType"), QStringLiteral("ref_block"));
            for (const char* key :
                 {"ref_id", "ref_mode", "target_note_id", "target_block_id", "ref_preview", "target_title"}) {
                if (auto v = stringOf(attrs, key)) meta.insert(QString::fromLatin1(key), *v);
            }
            out.append(std::make_shared<docedit::ParagraphNode>(id, plainBlockText(text, spans), meta));
        } else if (type == u"code_block") {
            meta.insert(QStringLiteral("blockType"), named(ids::kCodeBlock));
            meta.insert(QStringLiteral("qvBlockType"), QStringLiteral("code_block"));
            if (auto lang = stringOf(attrs, "language"); lang && !codecTrimmed(*lang).isEmpty()) {
                meta.insert(QStringLiteral("language"), codecTrimmed(*lang));
            }
            out.append(std::make_shared<docedit::ParagraphNode>(id, buildCodeBlockText(text), meta));
        } else if (type == u"hr") {
            meta.insert(QStringLiteral("qvBlockType"), QStringLiteral("hr"));
            AttributedText rule(kRuleText);
            rule.addAttribution(docedit::named(ids::kHrLine), 0, rule.length() - 1);
            out.append(std::make_shared<docedit::ParagraphNode>(id, rule, meta));
        } else if (type == u"embed") {
            auto target = nonEmptyStringOf(attrs, "target");
            if (!target) return;
            meta.insert(QStringLiteral("embedTarget"), *target);
            const QString shown = text.isEmpty() ? QStringLiteral("![[") + *target + QStringLiteral("]]") : text;
            out.append(std::make_shared<docedit::ParagraphNode>(id, AttributedText(shown), meta));
        } else if (type == u"image_caption") {
            meta.insert(QStringLiteral("qvBlockType"), QStringLiteral("image_caption"));
            meta.insert(QStringLiteral("_captionFor"), stringOf(attrs, "for_node_id").value_or(QString()));
            AttributedText at = buildAtWithMathPlaceholders(text, spans);
            if (!text.isEmpty()) applyBlocksV1InlineSpansToAttributedText(at, spans);
            out.append(std::make_shared<docedit::ParagraphNode>(id, at, meta));
        } else if (type == u"paragraph") {
            setTextAlign(meta, attrs);
            out.append(std::make_shared<docedit::ParagraphNode>(id, buildRich(text, spans), meta));
        } else if (type == u"heading") {
            int level = 1;
            if (auto l = integerOf(attrs, "level")) level = int(std::clamp<qint64>(*l, 1, 6));
            meta.insert(QStringLiteral("qvHeadingLevel"), level);
            setTextAlign(meta, attrs);
            AttributedText at = buildAtWithMathPlaceholders(text, spans);
            if (!text.isEmpty()) at.addAttribution(docedit::named(headingBodyAttr(level)), 0, at.length() - 1);
            applyBlocksV1InlineSpansToAttributedText(at, spans);
            out.append(std::make_shared<docedit::ParagraphNode>(id, at, meta));
        } else if (type == u"list_item") {
            if (auto start = integerOf(attrs, "start_number")) blocks::qvSetListStartNumber(id, *start);
            const auto kind = stringOf(attrs, "list_type").value_or(QString()) == u"ordered"
                                  ? docedit::ListItemType::Ordered
                                  : docedit::ListItemType::Unordered;
            const int indent = int(integerOf(attrs, "indent").value_or(0));
            out.append(std::make_shared<docedit::ListItemNode>(id, kind, buildRich(text, spans), indent));
        } else if (type == u"todo_item") {
            const Json* checked = memberOf(attrs, "checked");
            const int indent = int(integerOf(attrs, "indent").value_or(0));
            blocks::TaskReminderData reminder{integerOf(attrs, "dueDateMs"), integerOf(attrs, "reminderMinutesBefore")};
            if (reminder.dueDateMs || reminder.reminderMinutesBefore) blocks::qvSetTaskReminder(id, reminder);
            out.append(std::make_shared<docedit::TaskNode>(id, buildRich(text, spans), checked && *checked == true, indent));
        }
    }

    void readBlock(const QString& id, const QString& type, const Json& attrs, const Json& content) {
        if (type == u"image") {
            readImage(id, attrs, content);
        } else if (type == u"collapsible") {
            readCollapsible(id, attrs, content);
        } else if (type == u"table") {
            readTable(id, attrs, content);
        } else if (type == u"canvas" || type == u"deck" || type == u"ink_canvas") {
            readEmbedded(id, type, attrs, content);
        } else {
            readTextBlock(id, type, attrs, content);
        }
    }
};

bool isRawMarkdownBlock(const Json& block) {
    if (!block.is_object() || stringOf(block, "type") != QStringLiteral("raw")) return false;
    const Json* content = memberOf(block, "content");
    return content && content->is_object() && stringOf(*content, "raw_kind") == QStringLiteral("markdown") &&
           nonEmptyStringOf(*content, "raw").has_value();
}

}  // namespace detail_block_reader

std::optional<QList<docedit::NodePtr>> tryBuildParagraphNodesFromBlocksV1Sub(const QString& draftJson,
                                                                             const BlockReadContext& context,
                                                                             bool clearReminders) {
    std::optional<Json> draft = json::parse(draftJson);
    if (!draft || !draft->is_object()) {
        if (clearReminders) blocks::qvClearAllTaskReminders();
        return std::nullopt;
    }
    return tryBuildParagraphNodesFromBlocksV1SubFromMap(*draft, context, clearReminders);
}

std::optional<QList<docedit::NodePtr>> tryBuildParagraphNodesFromBlocksV1SubFromMap(const Json& draft,
                                                                                    const BlockReadContext& context,
                                                                                    bool clearReminders, UnreadEntries* unread) {
    using namespace detail_block_reader;
    if (clearReminders) blocks::qvClearAllTaskReminders();
    if (!isBlocksDraft(draft)) return std::nullopt;
    const Json* doc = memberOf(draft, "doc");
    if (!doc || !doc->is_object()) return std::nullopt;
    const Json* root = memberOf(*doc, "root");
    const Json* blocksMap = memberOf(*doc, "blocks");
    if (!root || !root->is_array() || !blocksMap || !blocksMap->is_object()) return std::nullopt;

    try {
        const BlockIndex byId(*blocksMap);
        auto blockOf = [&byId](const std::string& id) { return byId.find(id); };
        bool hasRealBlocks = false;
        for (auto it = blocksMap->begin(); it != blocksMap->end(); ++it) {
            if (auto type = stringOf(it.value(), "type"); type && *type != u"raw") hasRealBlocks = true;
        }
        QSet<QString> skip;
        if (hasRealBlocks) {
            bool rawFound = false;
            for (auto it = blocksMap->begin(); it != blocksMap->end() && !rawFound; ++it) {
                rawFound = isRawMarkdownBlock(it.value());
            }
            if (rawFound) {
                QStringList realIds;
                for (const Json& entry : *root) {
                    if (!entry.is_string()) continue;
                    const Json* block = blockOf(entry.get_ref<const std::string&>());
                    if (!block || !block->is_object()) continue;
                    if (auto type = stringOf(*block, "type"); type && *type != u"raw") {
                        realIds << json::toQ(entry.get_ref<const std::string&>());
                    }
                }
                if (realIds.size() == 1) {
                    const Json* block = blockOf(json::toStd(realIds.first()));
                    const Json* content = memberOf(*block, "content");
                    if (content && isLoadingPlaceholderText(stringOf(*content, "text").value_or(QString()))) {
                        skip.insert(realIds.first());
                        hasRealBlocks = false;
                    }
                }
            }
        }

        Reader reader{context, {}, isOlderDraftFormat(draft)};
        UnreadEntries left;
        // Where the entries that were read stand in the root; their ids are
        // taken only when something was left out.
        std::vector<qsizetype> readAt;
        readAt.reserve(root->size());
        // An entry that gave no node is kept as it was stored.
        auto keep = [&left, &blockOf, &readAt](const Json& entry) {
            UnreadEntries::Entry e{entry, std::nullopt, Json(), qsizetype(readAt.size())};
            if (entry.is_string()) {
                if (const Json* block = blockOf(entry.get_ref<const std::string&>())) {
                    e.key = entry.get<std::string>();
                    e.block = *block;
                }
            }
            left.entries.append(std::move(e));
        };
        QSet<QString> seen;
        qsizetype named = 0;
        for (qsizetype at = 0; at < qsizetype(root->size()); ++at) {
            const Json& entry = (*root)[at];
            if (!entry.is_string()) {
                keep(entry);
                continue;
            }
            const QString id = json::toQ(entry.get_ref<const std::string&>());
            if (skip.contains(id) || seen.contains(id)) continue;
            seen.insert(id);
            const qsizetype before = reader.out.size();
            const Json* block = blockOf(entry.get_ref<const std::string&>());
            if (block) ++named;
            auto type = block && block->is_object() ? stringOf(*block, "type") : std::nullopt;
            // A block kept only in its attributes (an embed, a drawing) has
            // no content to read; skipping it would drop it at the next save.
            const Json* content = type ? memberOf(*block, "content") : nullptr;
            if (type && !content) content = &emptyJsonObject();
            if (type && content->is_object()) {
                const Json* attrsMember = memberOf(*block, "attrs");
                const Json& attrs = attrsMember && attrsMember->is_object() ? *attrsMember : emptyJsonObject();
                if (*type == u"raw") {
                    // The Markdown copy beside real blocks is the editor's own, made anew.
                    if (hasRealBlocks && id == u"_raw_md") continue;
                    if (isRawMarkdownBlock(*block) && context.markdownToNodes) {
                        reader.out.append(context.markdownToNodes(stringOf(*content, "raw").value_or(QString())));
                    }
                } else {
                    reader.readBlock(id, *type, attrs, *content);
                }
            }
            if (reader.out.size() == before) {
                keep(entry);
            } else {
                readAt.push_back(at);
            }
        }
        sanitizeCaptionOrphanage(reader.out);
        if (reader.out.isEmpty()) return std::nullopt;
        if (unread) {
            if (!left.entries.isEmpty()) {
                left.readIds.reserve(qsizetype(readAt.size()));
                for (const qsizetype at : readAt) left.readIds.append((*root)[at].get<std::string>());
            }
            // Every id of the map named by an entry (a skipped one included): none is unlisted.
            if (named + skip.size() < qsizetype(blocksMap->size())) {
                for (auto it = blocksMap->begin(); it != blocksMap->end(); ++it) {
                    const QString key = json::toQ(it.key());
                    if (!seen.contains(key) && !skip.contains(key)) left.unlisted.append({it.key(), it.value()});
                }
            }
            *unread = std::move(left);
        }
        return reader.out;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

void restoreUnreadEntries(Json& doc, const UnreadEntries& unread) {
    if (unread.isEmpty() || !doc.is_object()) return;
    if (!doc.contains("root") || !doc["root"].is_array()) doc["root"] = Json::array();
    if (!doc.contains("blocks") || !doc["blocks"].is_object()) doc["blocks"] = Json::object();
    Json& root = doc["root"];
    Json& blocks = doc["blocks"];
    std::unordered_map<std::string, qsizetype> present;
    for (qsizetype i = 0; i < qsizetype(root.size()); ++i) {
        if (root[i].is_string()) present.emplace(root[i].get<std::string>(), i);
    }
    auto isCaption = [&blocks](const Json& entry) {
        if (!entry.is_string()) return false;
        const auto it = blocks.find(entry.get<std::string>());
        return it != blocks.end() && it->is_object() && it->value("type", std::string()) == "image_caption";
    };
    const qsizetype n = qsizetype(root.size());
    // Each kept entry goes just before the nearest entry read after it that
    // the document still holds (what was typed since stays before it), else
    // just after the nearest one read before it and the caption the editor
    // made for it, else at the start.
    std::map<qsizetype, QList<const UnreadEntries::Entry*>> before;
    for (const UnreadEntries::Entry& e : unread.entries) {
        // A key the document uses now names its own block.
        if (e.key && (blocks.contains(*e.key) || present.count(*e.key))) continue;
        const qsizetype split = std::min(e.after, qsizetype(unread.readIds.size()));
        std::optional<qsizetype> at;
        for (qsizetype k = split; k < qsizetype(unread.readIds.size()) && !at; ++k) {
            if (const auto found = present.find(unread.readIds.at(k)); found != present.end()) at = found->second;
        }
        for (qsizetype k = split - 1; k >= 0 && !at; --k) {
            if (const auto found = present.find(unread.readIds.at(k)); found != present.end()) {
                qsizetype next = found->second + 1;
                while (next < n && isCaption(root[next])) ++next;
                at = next;
            }
        }
        before[at.value_or(0)].append(&e);
    }
    Json merged = Json::array();
    auto put = [&merged, &blocks, &before](qsizetype at) {
        const auto it = before.find(at);
        if (it == before.end()) return;
        for (const UnreadEntries::Entry* e : it->second) {
            merged.push_back(e->rootEntry);
            if (e->key) blocks[*e->key] = e->block;
        }
    };
    for (qsizetype i = 0; i < n; ++i) {
        put(i);
        merged.push_back(std::move(root[i]));
    }
    put(n);
    root = std::move(merged);
    for (const auto& [key, block] : unread.unlisted) {
        if (!blocks.contains(key)) blocks[key] = block;
    }
}

docedit::AttributedText buildCodeBlockText(const QString& text) {
    docedit::AttributedText at(text.isEmpty() ? kZwsp : text);
    at.addAttribution(docedit::named(ids::kCodeBlock), 0, at.length() - 1);
    return at;
}

void sanitizeCaptionOrphanage(QList<docedit::NodePtr>& nodes) {
    for (qsizetype i = 0; i < nodes.size(); ++i) {
        const auto* p = docedit::nodeAs<docedit::ParagraphNode>(nodes.at(i));
        if (!p || metaString(*p, QStringLiteral("qvBlockType")) != QStringLiteral("image_caption")) continue;
        if (i > 0 && docedit::nodeAs<docedit::ImageNode>(nodes.at(i - 1))) continue;
        docedit::Metadata meta = p->metadata();
        meta.remove(QStringLiteral("qvBlockType"));
        meta.remove(QStringLiteral("_captionFor"));
        if (!meta.contains(QStringLiteral("blockType"))) {
            meta.insert(QStringLiteral("blockType"), QVariant::fromValue(docedit::named(ids::kParagraph)));
        }
        nodes[i] = std::make_shared<docedit::ParagraphNode>(p->id(), p->text(), meta);
    }
}

bool isOlderDraftFormat(const Json& draft) { return draft.is_object() && !draft.contains("schema_version"); }

QList<std::pair<int, int>> legacyDollarFormulaPairs(const QString& text) {
    QList<std::pair<int, int>> pairs;
    const int n = int(text.size());
    int open = text.indexOf(u'$');
    while (open >= 0) {
        const int close = int(text.indexOf(u'$', open + 1));
        if (close < 0) break;
        // "$5 and $10" is money: a formula hugs both of its signs, and no
        // digit follows the closing one.
        const bool opens = close > open + 1 && !isCodecSpace(text.at(open + 1));
        const bool closes = !isCodecSpace(text.at(close - 1)) && !(close + 1 < n && text.at(close + 1).isDigit());
        if (opens && closes) {
            pairs.append({open, close});
            open = int(text.indexOf(u'$', close + 1));
        } else {
            open = close;
        }
    }
    return pairs;
}

std::pair<QString, Json> normalizeLegacyInlineMathDollarInBlocks(const QString& text, const Json& spans) {
    if (!text.contains(u'$') || text.contains(QStringLiteral("$$"))) return {text, spans};
    if (spans.is_array()) {
        for (const Json& s : spans) {
            if (s.is_object() && detail_block_reader::stringOf(s, "kind") == QStringLiteral("math_inline")) {
                return {text, spans};
            }
        }
    }
    const QList<std::pair<int, int>> pairs = legacyDollarFormulaPairs(text);
    if (pairs.isEmpty()) return {text, spans};
    QVector<char> removed(text.size(), 0);
    QList<std::pair<int, int>> inner;
    for (const auto& [open, close] : pairs) {
        removed[open] = 1;
        removed[close] = 1;
        inner.append({open + 1, close - 1});
    }
    QString newText;
    QVector<int> newIndex(text.size(), -1);
    for (int i = 0; i < text.size(); ++i) {
        if (removed[i]) continue;
        newIndex[i] = int(newText.size());
        newText += text.at(i);
    }
    Json out = Json::array();
    if (spans.is_array()) {
        for (const Json& s : spans) {
            if (!s.is_object() || !detail_block_reader::stringOf(s, "kind")) continue;
            auto st = detail_block_reader::integerOf(s, "start");
            auto en = detail_block_reader::integerOf(s, "end");
            if (!st || !en || *st < 0 || *en < 0 || *st >= text.size() || *en >= text.size()) continue;
            if (removed[*st] || removed[*en]) continue;
            Json copy = s;
            copy["start"] = std::min(newIndex[*st], newIndex[*en]);
            copy["end"] = std::max(newIndex[*st], newIndex[*en]);
            out.push_back(std::move(copy));
        }
    }
    if (!newText.isEmpty()) {
        for (const auto& [from, to] : inner) {
            Json s = Json::object();
            s["kind"] = "math_inline";
            s["start"] = newIndex[from];
            s["end"] = newIndex[to];
            out.push_back(std::move(s));
        }
    }
    std::stable_sort(out.begin(), out.end(), [](const Json& a, const Json& b) {
        const qint64 as = a["start"].get<qint64>();
        const qint64 bs = b["start"].get<qint64>();
        return as != bs ? as < bs : a["end"].get<qint64>() < b["end"].get<qint64>();
    });
    return {newText, out};
}

QString uniqueNid(const std::function<QString()>& nid, QSet<QString>& usedNodeIds,
                  const docedit::Document* document) {
    QString id = nid();
    while (usedNodeIds.contains(id) || (document && document->contains(id))) id = nid();
    usedNodeIds.insert(id);
    return id;
}

docedit::NodePtr rebuildTextNode(const docedit::NodePtr& node) {
    if (auto* p = docedit::nodeAs<docedit::ParagraphNode>(node)) {
        return std::make_shared<docedit::ParagraphNode>(p->id(), p->text(), p->metadata());
    }
    if (auto* l = docedit::nodeAs<docedit::ListItemNode>(node)) {
        return std::make_shared<docedit::ListItemNode>(l->id(), l->type(), l->text(), l->indent());
    }
    if (auto* t = docedit::nodeAs<docedit::TaskNode>(node)) {
        return std::make_shared<docedit::TaskNode>(t->id(), t->text(), t->isComplete(), t->indent());
    }
    return node;
}

docedit::NodePtr cloneTextNodeWithText(const docedit::NodePtr& node, const docedit::AttributedText& text) {
    if (auto* p = docedit::nodeAs<docedit::ParagraphNode>(node)) {
        return std::make_shared<docedit::ParagraphNode>(p->id(), text, p->metadata());
    }
    if (auto* l = docedit::nodeAs<docedit::ListItemNode>(node)) {
        return std::make_shared<docedit::ListItemNode>(l->id(), l->type(), text, l->indent());
    }
    if (auto* t = docedit::nodeAs<docedit::TaskNode>(node)) {
        return std::make_shared<docedit::TaskNode>(t->id(), text, t->isComplete(), t->indent());
    }
    if (docedit::asText(node)) return std::make_shared<docedit::ParagraphNode>(node->id(), text);
    return node;
}

}  // namespace doc_codec
