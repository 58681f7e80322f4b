#include "core/templates/template_text.h"

#include "utils/bilingual.h"

#include <QtCore/QRegularExpression>
#include <QtCore/QVariantMap>
#include <QtCore/QSet>

#include <algorithm>

namespace tessik::detail_template_text {

struct Chip {
    const char* key;
    const char* en;
    const char* zh;
};
const Chip kChips[] = {
    {"all", "All", "全部"}, {"work", "Work", "工作"}, {"study", "Study", "学习"},
    {"research", "Research", "研究"}, {"life", "Life", "生活"},
};

}  // namespace tessik::detail_template_text

namespace template_text {

QVariantList categoryChips() {
    QVariantList out;
    for (const auto& c : tessik::detail_template_text::kChips) {
        out << QVariantMap{{QStringLiteral("key"), QLatin1String(c.key)},
                           {QStringLiteral("label"), bilingual(QString::fromUtf8(c.en), QString::fromUtf8(c.zh))}};
    }
    return out;
}

QString categoryLabel(const QString& key) {
    for (const auto& c : tessik::detail_template_text::kChips) {
        if (key == QLatin1String(c.key)) return bilingual(QString::fromUtf8(c.en), QString::fromUtf8(c.zh));
    }
    return key;
}

QString stripFrontMatter(const QString& content) {
    // The shortest "---", break, anything, break, "---", break at the start.
    static const QRegularExpression block(QStringLiteral("\\A---\\r?\\n[\\s\\S]*?\\r?\\n---\\r?\\n"));
    const QRegularExpressionMatch m = block.match(content);
    if (!m.hasMatch()) return content;
    return content.mid(m.capturedLength());
}

QString stripFrontMatterForPreview(const QString& content) {
    QString text = content;
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    if (!text.startsWith(QLatin1String("---"))) return text;
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (qsizetype i = 1; i < lines.size(); ++i) {
        if (lines[i].trimmed() == QLatin1String("---")) return lines.mid(i + 1).join(QLatin1Char('\n')).trimmed();
    }
    return text;
}

QHash<QString, QString> extractHeaderStyle(const QString& content) {
    QHash<QString, QString> out;
    static const QRegularExpression opening(QStringLiteral("\\A---\\r?\\n"));
    const QRegularExpressionMatch start = opening.match(content);
    if (!start.hasMatch()) return out;
    // The block ends at the first later line that begins with "---".
    static const QRegularExpression closing(QStringLiteral("\\n---"));
    const qsizetype end = content.indexOf(closing, start.capturedLength());
    if (end < 0) return out;
    const QString block = content.mid(start.capturedLength(), end - start.capturedLength());
    for (const char* key : {"header_style", "subtitle", "author_line", "abstract_text"}) {
        const QRegularExpression line(QStringLiteral("^%1:[ \\t]*[\"']?([^\"'\\r\\n]+)").arg(QLatin1String(key)),
                                      QRegularExpression::MultilineOption);
        QRegularExpressionMatchIterator it = line.globalMatch(block);
        while (it.hasNext()) {
            const QString value = it.next().captured(1).trimmed();
            if (value.isEmpty()) continue;
            out.insert(QLatin1String(key), value);
            break;
        }
    }
    return out;
}

QStringList mergeTags(const QStringList& first, const QStringList& second) {
    QStringList out;
    QSet<QString> seen;
    for (const QStringList* list : {&first, &second}) {
        for (const QString& raw : *list) {
            const QString name = raw.trimmed();
            if (name.isEmpty()) continue;
            const QString key = name.toLower();
            if (seen.contains(key)) continue;
            seen.insert(key);
            out << name;
        }
    }
    return out;
}

QList<TemplateItem> applyFilter(const QList<TemplateItem>& items, const QString& query) {
    const QString q = query.trimmed().toLower();
    if (q.isEmpty()) return items;
    const auto any = [&q](const QStringList& list) {
        return std::any_of(list.begin(), list.end(), [&q](const QString& s) { return s.toLower().contains(q); });
    };
    QList<TemplateItem> out;
    for (const TemplateItem& t : items) {
        if (t.name.toLower().contains(q) || any(t.tags) || any(t.keywords) ||
            (t.subtitle && t.subtitle->toLower().contains(q)))
            out << t;
    }
    return out;
}

QList<TemplateItem> applyCategory(const QList<TemplateItem>& items, const QString& category) {
    if (category.isEmpty() || category == QLatin1String("all")) return items;
    QList<TemplateItem> out;
    for (const TemplateItem& t : items) {
        if (t.category == category) out << t;
    }
    return out;
}

QString firstParagraph(const QString& content) {
    QString text = stripFrontMatter(content);
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    const qsizetype cut = text.indexOf(QStringLiteral("\n\n"));
    if (cut >= 0) text.truncate(cut);
    text = text.trimmed();
    static const QRegularExpression hashes(QStringLiteral("\\A#+\\s*"));
    text.remove(hashes);
    return text;
}

QString previewContent(const QString& content) {
    const QStringList lines = stripFrontMatterForPreview(content).split(QLatin1Char('\n'));
    return lines.mid(0, 6).join(QLatin1Char('\n')).trimmed();
}

}  // namespace template_text
