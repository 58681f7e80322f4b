#include "core/doc_codec/markdown_load_utils.h"

#include "core/doc_codec/codec_chars.h"
#include "core/doc_codec/draft_envelope.h"
#include "core/doc_codec/ecma_regex.h"

#include <QtCore/QStringList>

namespace doc_codec {

namespace detail_markdown_load_utils {

QString trimStart(const QString& s) {
    qsizetype i = 0;
    while (i < s.size() && isCodecSpace(s.at(i))) ++i;
    return s.mid(i);
}

// Index of the first line after the front matter (or of its opening line
// when it is not closed); -1 when there is no line with content.
qsizetype firstLineAfterFrontMatter(const QStringList& lines) {
    qsizetype i = 0;
    while (i < lines.size() && codecTrimmed(lines.at(i)).isEmpty()) ++i;
    if (i >= lines.size()) return -1;
    if (codecTrimmed(lines.at(i)) != u"---") return i;
    for (qsizetype j = i + 1; j <= i + 200 && j < lines.size(); ++j) {
        if (codecTrimmed(lines.at(j)) == u"---") return j + 1;
    }
    return i;
}

std::optional<Json> parseObject(const std::optional<QString>& json) {
    if (!json || json->isEmpty()) return std::nullopt;
    return json::parseObject(json->toUtf8());
}

}  // namespace detail_markdown_load_utils

QString normalizeMarkdownForLoopGuard(const QString& markdown) {
    using namespace detail_markdown_load_utils;
    QString text = markdown;
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
    QStringList lines = text.split(u'\n');
    bool inFence = false;
    for (QString& line : lines) {
        const QString trimmed = trimStart(line);
        if (trimmed.startsWith(QStringLiteral("```")) || trimmed.startsWith(QStringLiteral("~~~"))) {
            inFence = !inFence;
            continue;
        }
        if (inFence) continue;
        if (line == kZwsp || line == u"<ZWSP>") line.clear();
        if (trimmed.startsWith(u'|')) {
            qsizetype e = line.size();
            while (e > 0 && (line.at(e - 1) == u' ' || line.at(e - 1) == u'\t')) --e;
            line.truncate(e);
        }
    }
    QString out = lines.join(u'\n');
    while (out.endsWith(u'\n')) out.chop(1);
    return out + u'\n';
}

bool mdHasHrOutsideFrontYaml(const QString& markdown) {
    using namespace detail_markdown_load_utils;
    if (markdown.isEmpty()) return false;
    const QStringList lines = markdown.split(u'\n');
    const qsizetype from = firstLineAfterFrontMatter(lines);
    if (from < 0) return false;
    for (qsizetype i = from; i < lines.size(); ++i) {
        QString line = lines.at(i);
        line.remove(QChar(kZeroWidthSpace));
        line = codecTrimmed(line);
        if (line.isEmpty()) continue;
        if (codecPattern(QStringLiteral("hr_text")).match(line).hasMatch()) return true;
    }
    return false;
}

bool mdHasCollapsibleOutsideFrontYaml(const QString& markdown) {
    using namespace detail_markdown_load_utils;
    if (markdown.isEmpty()) return false;
    const QStringList lines = markdown.split(u'\n');
    const qsizetype from = firstLineAfterFrontMatter(lines);
    if (from < 0) return false;
    for (qsizetype i = from; i < lines.size(); ++i) {
        const QString line = trimStart(lines.at(i));
        if (line.isEmpty()) continue;
        if (line.startsWith(QStringLiteral("<details"))) return true;
    }
    return false;
}

bool isBlocksV1SubDraft(const std::optional<QString>& json) {
    const auto parsed = detail_markdown_load_utils::parseObject(json);
    return parsed && isBlocksDraft(*parsed);
}

bool hasStructuredBlocksInDraft(const std::optional<QString>& json) {
    const auto parsed = detail_markdown_load_utils::parseObject(json);
    return parsed && hasStructuredBlocksInDraftMap(*parsed);
}

bool hasStructuredBlocksInDraftMap(const Json& draft) {
    if (!isBlocksDraft(draft)) return false;
    auto doc = draft.find("doc");
    if (doc == draft.end() || !doc->is_object()) return false;
    auto blocks = doc->find("blocks");
    if (blocks == doc->end() || !blocks->is_object()) return false;
    for (const Json& b : *blocks) {
        if (!b.is_object()) continue;
        auto type = b.find("type");
        if (type != b.end() && type->is_string() && type->get_ref<const std::string&>() != "raw") return true;
    }
    return false;
}

std::optional<QString> extractMarkdownFromDraftMap(const Json& draft) {
    if (!draft.is_object()) return std::nullopt;
    const QString kind = json::str(draft, "payload_kind");
    if (kind == u"markdown_cache") {
        auto md = draft.find("markdown");
        if (md != draft.end() && md->is_string()) return json::toQ(md->get_ref<const std::string&>());
        return std::nullopt;
    }
    if (kind != u"blocks_v1_sub") return std::nullopt;
    auto doc = draft.find("doc");
    if (doc == draft.end() || !doc->is_object()) return std::nullopt;
    auto blocks = doc->find("blocks");
    if (blocks == doc->end() || !blocks->is_object()) return std::nullopt;
    for (const Json& b : *blocks) {
        if (!b.is_object() || json::str(b, "type") != u"raw") continue;
        auto content = b.find("content");
        if (content == b.end() || !content->is_object() || json::str(*content, "raw_kind") != u"markdown") continue;
        auto raw = content->find("raw");
        if (raw != content->end() && raw->is_string()) return json::toQ(raw->get_ref<const std::string&>());
    }
    return std::nullopt;
}

std::optional<QString> extractMarkdownFromDraftJson(const QString& json) {
    const auto parsed = json::parseObject(json.toUtf8());
    if (!parsed) return std::nullopt;
    return extractMarkdownFromDraftMap(*parsed);
}

}  // namespace doc_codec
