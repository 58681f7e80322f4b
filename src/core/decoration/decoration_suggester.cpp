#include "core/decoration/decoration_suggester.h"

#include "core/decoration/sticker_pack_registry.h"

#include <algorithm>

namespace tessik::detail_decoration_suggester {

struct Rule {
    const char* resourceId;
    QStringList words;
};

const QList<Rule>& keywordRules() {
    static const QList<Rule> rules = {
        {"stamp-done", {"done", "finished", "complete", "完成", "已完成"}},
        {"stamp-urgent", {"urgent", "asap", "deadline", "紧急", "截止"}},
        {"stamp-warning", {"warning", "risk", "careful", "注意", "风险"}},
        {"sticker-lightbulb", {"idea", "brainstorm", "insight", "想法", "灵感", "点子"}},
        {"sticker-heart", {"love", "thanks", "grateful", "喜欢", "感谢", "爱"}},
        {"sticker-celebration", {"birthday", "party", "celebrate", "生日", "庆祝"}},
        {"sticker-trophy", {"win", "goal", "achievement", "目标", "成就"}},
        {"sticker-bookmark", {"read", "book", "reference", "阅读", "书", "参考"}},
        {"stamp-paid", {"paid", "invoice", "payment", "付款", "发票"}},
        {"stamp-pending", {"pending", "waiting", "todo", "待办", "等待"}},
        {"sticker-fire", {"hot", "important", "重要"}},
    };
    return rules;
}

const char* kindDefault(NoteKind kind) {
    switch (kind) {
    case NoteKind::task:
        return "stamp-pending";
    case NoteKind::project:
        return "sticker-flag";
    case NoteKind::meeting:
        return "stamp-info";
    case NoteKind::reference:
        return "sticker-bookmark";
    case NoteKind::journal:
        return "sticker-heart";
    case NoteKind::note:
        return "sticker-star";
    }
    return "sticker-star";
}

}  // namespace tessik::detail_decoration_suggester

QList<DecorationSuggestion> DecorationSuggester::suggest(const QString& aiLanguageCode, int count, const QString& plainText,
                                                         NoteKind kind, const QString& title) {
    using namespace tessik::detail_decoration_suggester;
    const bool zh = aiLanguageCode == QLatin1String("zh");
    const int n = std::clamp(count, 1, 10);
    const QString haystack = (title + QLatin1Char('\n') + plainText).toLower();
    QList<DecorationSuggestion> out;
    auto add = [&](const QString& id, const QString& reason) {
        if (out.size() >= n || !StickerPackRegistry::instance().findSpecByResourceId(id)) return;
        for (const DecorationSuggestion& s : out) {
            if (s.resourceId == id) return;
        }
        out << DecorationSuggestion{id, reason};
    };
    for (const Rule& r : keywordRules()) {
        for (const QString& w : r.words) {
            if (!haystack.contains(w)) continue;
            add(QString::fromLatin1(r.resourceId), zh ? QStringLiteral("笔记提到“%1”").arg(w) : QStringLiteral("The note mentions \"%1\"").arg(w));
            break;
        }
    }
    add(QString::fromLatin1(kindDefault(kind)), zh ? QStringLiteral("适合这类笔记") : QStringLiteral("Suits this kind of note"));
    for (const char* fallback : {"sticker-star", "sticker-sparkle", "sticker-check", "sticker-thumb-up", "tape-yellow-solid",
                                 "sticky-note-yellow", "stamp-new", "sticker-flag", "stamp-label", "sticker-celebration"}) {
        add(QString::fromLatin1(fallback), zh ? QStringLiteral("常用装饰") : QStringLiteral("A common decoration"));
    }
    return out;
}
