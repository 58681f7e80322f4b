#include "core/library/note_kinds.h"

#include "models/note_model.h"
#include "utils/text_stats.h"

#include <QtCore/QDir>
#include <QtCore/QFile>

#include <initializer_list>

namespace tessik::detail_note_kinds {

// Script engines trim and match "\s" over the same set; QString::trimmed
// differs (it keeps U+FEFF and drops U+0085).
bool space(QChar c) { return isEcmaSpace(c.unicode()); }

QString jsTrim(const QString& s) {
    qsizetype b = 0, e = s.size();
    while (b < e && space(s[b])) ++b;
    while (e > b && space(s[e - 1])) --e;
    return s.mid(b, e - b);
}

// "^" of a multi-line pattern also matches after "\r" and the two Unicode separators.
bool lineTerminator(QChar c) {
    const char16_t u = c.unicode();
    return u == u'\n' || u == u'\r' || u == 0x2028 || u == 0x2029;
}

bool asciiDigit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }

bool containsAny(const QString& text, std::initializer_list<const char16_t*> words) {
    for (const char16_t* w : words) {
        if (text.contains(QStringView(w))) return true;
    }
    return false;
}

QString firstLine(const QString& body) {
    for (const QStringView line : QStringView(body).split(u'\n')) {
        const QString t = jsTrim(line.toString());
        if (!t.isEmpty()) return t;
    }
    return {};
}

}  // namespace tessik::detail_note_kinds

namespace library {

int countCheckBoxLines(const QString& body) {
    using namespace tessik::detail_note_kinds;
    const qsizetype n = body.size();
    int count = 0;
    qsizetype from = 0;
    while (from <= n) {
        // The next place a line starts.
        qsizetype start = from;
        if (start > 0 && !lineTerminator(body[start - 1])) {
            while (start < n && !lineTerminator(body[start])) ++start;
            if (start >= n) break;
            ++start;
        }
        qsizetype i = start;
        while (i < n && space(body[i])) ++i;
        bool hit = i < n && (body[i] == QLatin1Char('-') || body[i] == QLatin1Char('*'));
        if (hit) {
            ++i;
            while (i < n && space(body[i])) ++i;
            hit = i + 2 < n && body[i] == QLatin1Char('[') &&
                  (body[i + 1] == QLatin1Char(' ') || body[i + 1] == QLatin1Char('x') || body[i + 1] == QLatin1Char('X')) &&
                  body[i + 2] == QLatin1Char(']');
        }
        if (hit) {
            ++count;
            from = i + 3;  // matches do not overlap
        } else {
            from = start + 1;
        }
    }
    return count;
}

bool isDatedTitle(const QString& title) {
    using namespace tessik::detail_note_kinds;
    // The day part of the pattern is optional, so a year, a separator and a
    // month decide.
    qsizetype i = 0;
    const qsizetype n = title.size();
    while (i < n && space(title[i])) ++i;
    for (int k = 0; k < 4; ++k, ++i) {
        if (i >= n || !asciiDigit(title[i])) return false;
    }
    if (i >= n) return false;
    const QChar sep = title[i];
    if (sep != QLatin1Char('-') && sep != QLatin1Char('/') && sep != QChar(u'年')) return false;
    ++i;
    return i < n && asciiDigit(title[i]);
}

NoteKind effectiveKindOf(NoteKind stored, const QString& title, const QStringList& tagNames, const QString& body,
                         bool chinese) {
    using namespace tessik::detail_note_kinds;
    if (stored != NoteKind::note) return stored;
    const QString trimmedTitle = jsTrim(title);
    QString head = trimmedTitle.toLower();
    head += QLatin1Char(' ');
    for (qsizetype k = 0; k < tagNames.size(); ++k) {
        if (k > 0) head += QLatin1Char(' ');
        head += tagNames[k].toLower();
    }
    const QString lowerBody = body.toLower();

    bool task = containsAny(head, {u"todo", u"待办", u"任务", u"task", u"to-do", u"计划", u"next step", u"下一步", u"安排"});
    if (!task) task = containsAny(lowerBody, {u"todo:", u"tasks:", u"待办事项", u"行动项"});
    if (task || countCheckBoxLines(body) >= 2) return NoteKind::task;

    bool journal = containsAny(head, {u"日记", u"日志", u"journal", u"diary", u"周报", u"日报", u"weekly", u"daily"});
    if (!journal) {
        const QString line = firstLine(lowerBody);
        journal = line.contains(chinese ? QStringView(u"今天") : QStringView(u"today")) ||
                  containsAny(line, {u"今日", u"本周", u"这周", u"周报", u"日报", u"总结"});
    }
    if (journal || isDatedTitle(trimmedTitle)) return NoteKind::journal;

    if (containsAny(head, {u"meeting", u"会议", u"会话", u"讨论", u"分享会", u"研讨", u"面谈", u"standup", u"sync",
                           u"retro", u"review", u"kick-off", u"评审", u"复盘"})) {
        return NoteKind::meeting;
    }
    if (containsAny(head, {u"project", u"项目", u"里程碑", u"milestone", u"roadmap", u"路线图", u"需求", u"requirement",
                           u"spec", u"规格", u"方案", u"proposal"})) {
        return NoteKind::project;
    }
    if (containsAny(head, {u"reference", u"参考", u"资料", u"文档", u"doc", u"wiki", u"知识库", u"教程", u"tutorial",
                           u"指南", u"guide", u"手册", u"manual"})) {
        return NoteKind::reference;
    }
    return NoteKind::note;
}

NoteKind effectiveKind(const NoteEntry& note, bool chinese) {
    const NoteMeta& meta = note.meta();
    if (meta.kind != NoteKind::note) return meta.kind;
    // A masked entry holds a placeholder, not the note's words.
    return effectiveKindOf(meta.kind, meta.title, meta.tags(), note.isMasked() ? QString() : note.text(), chinese);
}

NoteStyleOverride recommendedStyle(NoteKind kind) {
    auto style = [](const char* font, const char* paper, const char* paperStyle) {
        NoteStyleOverride s;
        s.fontColorHex = QString::fromLatin1(font);
        s.paperColorHex = QString::fromLatin1(paper);
        s.paperStyle = QString::fromLatin1(paperStyle);
        return s;
    };
    switch (kind) {
    case NoteKind::note: return style("#2A3420", "#EFF3E8", "blank");
    case NoteKind::task: return style("#3D2800", "#FFF8F0", "line");
    case NoteKind::project: return style("#1A2A5E", "#F4F6FF", "blank");
    case NoteKind::meeting: return style("#1C2B3A", "#F4F7F9", "blank");
    case NoteKind::reference: return style("#222222", "#FAFAFA", "blank");
    case NoteKind::journal: return style("#3B2A1A", "#FFFBF5", "blank");
    }
    return {};
}

StyleHints StyleHints::read(const QString& vaultFolder) {
    StyleHints hints;
    QFile file(QDir(vaultFolder).filePath(fileName()));
    if (!file.open(QIODevice::ReadOnly)) return hints;
    // A cache: a damaged file only costs the colours until they are recorded again.
    std::optional<Json> parsed = json::parseObject(file.readAll());
    if (!parsed) return hints;
    for (const auto& [key, value] : parsed->items()) {
        if (!value.is_string()) return hints;
    }
    hints.map_ = std::move(*parsed);
    return hints;
}

QByteArray StyleHints::toBytes() const { return json::dump(map_); }

std::optional<QString> StyleHints::hintFor(const QString& noteId) const {
    const auto it = map_.find(noteId.toStdString());
    if (it == map_.end()) return std::nullopt;
    return QString::fromStdString(it->get<std::string>());
}

bool StyleHints::set(const QString& noteId, const std::optional<QString>& colour) {
    const std::string key = noteId.toStdString();
    if (!colour) return map_.erase(key) > 0;
    const std::string value = colour->toStdString();
    const auto it = map_.find(key);
    if (it != map_.end() && it->get<std::string>() == value) return false;
    map_[key] = value;
    return true;
}

}  // namespace library
