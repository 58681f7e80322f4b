#include "import/wiki_link_rename.h"

#include <QtCore/QRegularExpression>

namespace wiki_rename {

std::optional<QString> renamedTarget(const QString& target, const QString& oldTitle, const QString& newTitle) {
    if (oldTitle.isEmpty()) return std::nullopt;
    if (target.compare(oldTitle, Qt::CaseInsensitive) == 0) return newTitle;
    if (target.size() > oldTitle.size() && target.at(oldTitle.size()) == QLatin1Char('#') &&
        target.left(oldTitle.size()).compare(oldTitle, Qt::CaseInsensitive) == 0) {
        return newTitle + target.mid(oldTitle.size());
    }
    return std::nullopt;
}

int updatePrimaryJsonWikiTargets(Json& primary, const QString& oldTitle, const QString& newTitle) {
    if (!primary.is_object()) return 0;
    auto doc = primary.find("doc");
    if (doc == primary.end() || !doc->is_object()) return 0;
    auto blocks = doc->find("blocks");
    if (blocks == doc->end() || !(blocks->is_object() || blocks->is_array())) return 0;
    int changed = 0;
    for (Json& block : *blocks) {
        if (!block.is_object()) continue;
        auto content = block.find("content");
        if (content == block.end() || !content->is_object()) continue;
        auto spans = content->find("spans");
        if (spans == content->end() || !spans->is_array()) continue;
        for (Json& span : *spans) {
            if (!span.is_object()) continue;
            auto kind = span.find("kind");
            if (kind == span.end() || !kind->is_string() || kind->get_ref<const std::string&>() != "wiki") continue;
            auto data = span.find("data");
            if (data == span.end() || !data->is_object()) continue;
            auto target = data->find("target");
            if (target == data->end() || !target->is_string()) continue;
            const std::optional<QString> renamed =
                renamedTarget(QString::fromStdString(target->get<std::string>()), oldTitle, newTitle);
            if (!renamed) continue;
            *target = renamed->toStdString();
            ++changed;
        }
    }
    return changed;
}

std::optional<QString> replaceMarkdownWikiLinks(const QString& markdown, const QString& oldTitle,
                                                const QString& newTitle) {
    if (oldTitle.isEmpty() || !markdown.contains(QLatin1String("[["))) return std::nullopt;
    const QRegularExpression link(QStringLiteral("\\[\\[") + QRegularExpression::escape(oldTitle) +
                                      QStringLiteral("(#[^\\]|]*)?(\\|.*?)?\\]\\]"),
                                  QRegularExpression::CaseInsensitiveOption);
    QString out;
    qsizetype at = 0;
    bool matched = false;
    QRegularExpressionMatchIterator it = link.globalMatch(markdown);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        matched = true;
        out += QStringView(markdown).mid(at, m.capturedStart() - at);
        out += QStringLiteral("[[") + newTitle + m.captured(1) + m.captured(2) + QStringLiteral("]]");
        at = m.capturedEnd();
    }
    if (!matched) return std::nullopt;
    out += QStringView(markdown).mid(at);
    return out;
}

}  // namespace wiki_rename
