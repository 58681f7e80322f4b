#include "export/syntax/code_highlighter.h"

#include <QtCore/QHash>
#include <QtCore/QSet>

#include <utility>

namespace tessik::detail_code_highlighter {

struct Language {
    QSet<QString> keywords;
    QSet<QString> literals;
    QSet<QString> types;
    QStringList lineComments;
    QString blockOpen;
    QString blockClose;
    QString quotes = QStringLiteral("\"'");
    QString multilineQuotes;      // quotes whose strings may span lines (` in JavaScript, all in shells)
    bool tripleQuotes = false;    // Python's """ and '''
    bool hashDirectives = false;  // #include and its kind
    bool caseInsensitive = false;
};

QSet<QString> words(const char* list) {
    QSet<QString> out;
    for (const QString& w : QString::fromLatin1(list).split(u' ', Qt::SkipEmptyParts)) out.insert(w);
    return out;
}

Language make(QSet<QString> keywords, QSet<QString> literals, QSet<QString> types, QStringList lineComments, QString blockOpen,
              QString blockClose, QString quotes = QStringLiteral("\"'")) {
    Language l;
    l.keywords = std::move(keywords);
    l.literals = std::move(literals);
    l.types = std::move(types);
    l.lineComments = std::move(lineComments);
    l.blockOpen = std::move(blockOpen);
    l.blockClose = std::move(blockClose);
    l.quotes = std::move(quotes);
    return l;
}

const QHash<QString, Language>& table() {
    static const QHash<QString, Language> languages = [] {
        QHash<QString, Language> t;
        const char* cKeywords = "auto break case const continue default do else enum extern for goto if inline register restrict "
                                "return sizeof static struct switch typedef union volatile while";
        const char* cTypes = "char double float int long short signed unsigned void bool size_t int8_t int16_t int32_t int64_t "
                             "uint8_t uint16_t uint32_t uint64_t";
        Language c = make(words(cKeywords), words("NULL true false"), words(cTypes), {QStringLiteral("//")}, QStringLiteral("/*"),
                   QStringLiteral("*/"));
        c.hashDirectives = true;
        t.insert(QStringLiteral("c"), c);
        Language cpp = c;
        cpp.keywords.unite(words("alignas alignof catch class concept consteval constexpr constinit co_await co_return co_yield "
                                 "decltype delete explicit export friend mutable namespace new noexcept operator private "
                                 "protected public requires static_assert template this throw try typename using virtual "
                                 "override final"));
        cpp.literals.unite(words("nullptr"));
        cpp.types.unite(words("wchar_t char8_t char16_t char32_t std string vector"));
        t.insert(QStringLiteral("cpp"), cpp);
        Language java = make(words("abstract assert break case catch class const continue default do else enum extends final finally "
                            "for goto if implements import instanceof interface native new package private protected public "
                            "return static strictfp super switch synchronized this throw throws transient try volatile while var record"),
                      words("true false null"), words("boolean byte char double float int long short void String Object"),
                      {QStringLiteral("//")}, QStringLiteral("/*"), QStringLiteral("*/"));
        t.insert(QStringLiteral("java"), java);
        Language csharp = java;
        csharp.keywords.unite(words("as async await base checked decimal delegate event explicit fixed foreach implicit in "
                                    "internal is lock namespace operator out override params readonly ref sealed sizeof "
                                    "stackalloc struct typeof unchecked unsafe using virtual where yield get set"));
        csharp.types.unite(words("bool object string sbyte uint ulong ushort dynamic"));
        t.insert(QStringLiteral("csharp"), csharp);
        Language kotlin = java;
        kotlin.keywords.unite(words("fun val when object companion data sealed open override lateinit is in out suspend"));
        t.insert(QStringLiteral("kotlin"), kotlin);
        Language js = make(words("async await break case catch class const continue debugger default delete do else export extends "
                          "finally for function if import in instanceof let new of return static super switch this throw try "
                          "typeof var void while with yield from as"),
                    words("true false null undefined NaN Infinity"),
                    words("Array Boolean Date Error JSON Map Math Number Object Promise RegExp Set String Symbol console window document"),
                    {QStringLiteral("//")}, QStringLiteral("/*"), QStringLiteral("*/"), QStringLiteral("\"'`"));
        js.multilineQuotes = QStringLiteral("`");
        t.insert(QStringLiteral("javascript"), js);
        Language ts = js;
        ts.keywords.unite(words("abstract declare enum implements interface keyof namespace private protected public readonly "
                                "type is infer satisfies"));
        ts.types.unite(words("any boolean never number string unknown void object bigint"));
        t.insert(QStringLiteral("typescript"), ts);
        Language python = make(words("and as assert async await break class continue def del elif else except finally for from global "
                              "if import in is lambda nonlocal not or pass raise return try while with yield match case"),
                        words("True False None"),
                        words("int float str bytes list dict set tuple bool object len print range self type super"),
                        {QStringLiteral("#")}, QString(), QString());
        python.tripleQuotes = true;
        t.insert(QStringLiteral("python"), python);
        Language go = make(words("break case chan const continue default defer else fallthrough for func go goto if import interface "
                          "map package range return select struct switch type var"),
                    words("true false nil iota"),
                    words("bool byte complex64 complex128 error float32 float64 int int8 int16 int32 int64 rune string uint "
                          "uint8 uint16 uint32 uint64 uintptr"),
                    {QStringLiteral("//")}, QStringLiteral("/*"), QStringLiteral("*/"), QStringLiteral("\"'`"));
        go.multilineQuotes = QStringLiteral("`");
        t.insert(QStringLiteral("go"), go);
        Language rust = make(words("as async await break const continue crate dyn else enum extern fn for if impl in let loop match mod "
                            "move mut pub ref return self Self static struct super trait type unsafe use where while"),
                      words("true false None Some Ok Err"),
                      words("bool char f32 f64 i8 i16 i32 i64 i128 isize str u8 u16 u32 u64 u128 usize String Vec Option Result Box"),
                      {QStringLiteral("//")}, QStringLiteral("/*"), QStringLiteral("*/"), QStringLiteral("\""));
        t.insert(QStringLiteral("rust"), rust);
        Language bash = make(words("if then else elif fi for while until do done case esac in function return local export readonly "
                            "declare select break continue"),
                      words("true false"), words("echo cd printf read set unset shift exit source test"), {QStringLiteral("#")},
                      QString(), QString());
        bash.multilineQuotes = QStringLiteral("\"'");
        t.insert(QStringLiteral("bash"), bash);
        Language sql = make(words("select from where insert into values update set delete create table drop alter add primary key "
                           "foreign references join inner left right outer full on group by order having limit offset as and "
                           "or not in is like between distinct union all exists case when then else end index view begin "
                           "commit rollback"),
                     words("null true false"),
                     words("int integer bigint smallint text varchar char boolean date timestamp real float numeric blob count sum avg min max"),
                     {QStringLiteral("--")}, QStringLiteral("/*"), QStringLiteral("*/"));
        sql.caseInsensitive = true;
        t.insert(QStringLiteral("sql"), sql);
        Language json = make({}, words("true false null"), {}, {}, QString(), QString(), QStringLiteral("\""));
        t.insert(QStringLiteral("json"), json);
        return t;
    }();
    return languages;
}

bool isIdentStart(QChar c) { return c.isLetter() || c == u'_' || c == u'$'; }
bool isIdentPart(QChar c) { return c.isLetterOrNumber() || c == u'_' || c == u'$'; }

class Lexer {
public:
    Lexer(const QString& code, const Language& lang) : code_(code), lang_(lang) {}

    QList<CodeHighlightNode> run() {
        const qsizetype n = code_.size();
        qsizetype i = 0;
        bool lineStart = true;
        while (i < n) {
            const QChar c = code_[i];
            if (c == u'\n') {
                plain_ += c;
                ++i;
                lineStart = true;
                continue;
            }
            if (c.isSpace()) {
                plain_ += c;
                ++i;
                continue;
            }
            if (lineStart && lang_.hashDirectives && c == u'#') {
                i = token(QStringLiteral("meta"), i, lineEnd(i));
                continue;
            }
            lineStart = false;
            if (const qsizetype end = comment(i); end > i) {
                i = token(QStringLiteral("comment"), i, end);
                continue;
            }
            if (lang_.quotes.contains(c)) {
                i = token(QStringLiteral("string"), i, stringEnd(i));
                continue;
            }
            if (c.isDigit() || (c == u'.' && i + 1 < n && code_[i + 1].isDigit())) {
                qsizetype j = i + 1;
                while (j < n && (code_[j].isLetterOrNumber() || code_[j] == u'.' || code_[j] == u'_')) ++j;
                i = token(QStringLiteral("number"), i, j);
                continue;
            }
            if (isIdentStart(c)) {
                qsizetype j = i + 1;
                while (j < n && isIdentPart(code_[j])) ++j;
                const QString word = code_.mid(i, j - i);
                const QString key = lang_.caseInsensitive ? word.toLower() : word;
                if (lang_.keywords.contains(key)) {
                    i = token(QStringLiteral("keyword"), i, j);
                } else if (lang_.literals.contains(key)) {
                    i = token(QStringLiteral("literal"), i, j);
                } else if (lang_.types.contains(key)) {
                    i = token(QStringLiteral("built_in"), i, j);
                } else if (calledAt(j)) {
                    i = token(QStringLiteral("title.function_"), i, j);
                } else {
                    plain_ += word;
                    i = j;
                }
                continue;
            }
            plain_ += c;
            ++i;
        }
        flush();
        return nodes_;
    }

private:
    qsizetype lineEnd(qsizetype from) const {
        const qsizetype nl = code_.indexOf(u'\n', from);
        return nl < 0 ? code_.size() : nl;
    }

    qsizetype comment(qsizetype i) const {
        for (const QString& marker : lang_.lineComments) {
            if (code_.mid(i, marker.size()) == marker) return lineEnd(i);
        }
        if (!lang_.blockOpen.isEmpty() && code_.mid(i, lang_.blockOpen.size()) == lang_.blockOpen) {
            const qsizetype close = code_.indexOf(lang_.blockClose, i + lang_.blockOpen.size());
            return close < 0 ? code_.size() : close + lang_.blockClose.size();
        }
        return i;
    }

    // Past the closing quote; an unclosed quote runs to the line's end (or
    // the code's, where quotes span lines).
    qsizetype stringEnd(qsizetype i) const {
        const qsizetype n = code_.size();
        const QChar q = code_[i];
        if (lang_.tripleQuotes && code_.mid(i, 3) == QString(3, q)) {
            const qsizetype close = code_.indexOf(QString(3, q), i + 3);
            return close < 0 ? n : close + 3;
        }
        const bool spansLines = lang_.multilineQuotes.contains(q);
        for (qsizetype j = i + 1; j < n; ++j) {
            if (code_[j] == u'\\') {
                ++j;
                continue;
            }
            if (code_[j] == q) return j + 1;
            if (code_[j] == u'\n' && !spansLines) return j;
        }
        return n;
    }

    bool calledAt(qsizetype j) const {
        while (j < code_.size() && (code_[j] == u' ' || code_[j] == u'\t')) ++j;
        return j < code_.size() && code_[j] == u'(';
    }

    qsizetype token(const QString& className, qsizetype from, qsizetype to) {
        flush();
        nodes_.append(CodeHighlightNode{false, className, code_.mid(from, to - from), std::nullopt});
        return to;
    }

    void flush() {
        if (plain_.isEmpty()) return;
        nodes_.append(CodeHighlightNode{true, std::nullopt, plain_, std::nullopt});
        plain_.clear();
    }

    const QString& code_;
    const Language& lang_;
    QString plain_;
    QList<CodeHighlightNode> nodes_;
};

}  // namespace tessik::detail_code_highlighter

namespace code_highlighter {

namespace d_hl = tessik::detail_code_highlighter;

QStringList languages() {
    QStringList names = d_hl::table().keys();
    names.sort();
    return names;
}

std::optional<QList<CodeHighlightNode>> highlight(const QString& code, const std::optional<QString>& language) {
    if (!language) return std::nullopt;
    const auto it = d_hl::table().constFind(language->trimmed().toLower());
    if (it == d_hl::table().constEnd()) return std::nullopt;
    return d_hl::Lexer(code, *it).run();
}

QString normalizeLanguage(const QString& language) {
    const QString l = language.trimmed().toLower();
    static const QHash<QString, QString> aliases{
        {QStringLiteral("js"), QStringLiteral("javascript")},   {QStringLiteral("ts"), QStringLiteral("typescript")},
        {QStringLiteral("py"), QStringLiteral("python")},       {QStringLiteral("rb"), QStringLiteral("ruby")},
        {QStringLiteral("sh"), QStringLiteral("bash")},         {QStringLiteral("shell"), QStringLiteral("bash")},
        {QStringLiteral("zsh"), QStringLiteral("bash")},        {QStringLiteral("yml"), QStringLiteral("yaml")},
        {QStringLiteral("md"), QStringLiteral("markdown")},     {QStringLiteral("objc"), QStringLiteral("objectivec")},
        {QStringLiteral("objective-c"), QStringLiteral("objectivec")}, {QStringLiteral("c++"), QStringLiteral("cpp")},
        {QStringLiteral("c#"), QStringLiteral("csharp")},       {QStringLiteral("f#"), QStringLiteral("fsharp")},
        {QStringLiteral("ps"), QStringLiteral("powershell")},   {QStringLiteral("ps1"), QStringLiteral("powershell")},
        {QStringLiteral("dockerfile"), QStringLiteral("docker")}, {QStringLiteral("tex"), QStringLiteral("latex")},
    };
    return aliases.value(l, l);
}

std::optional<QString> tokenColor(const QString& className) {
    const QString word = className.section(u' ', 0, 0);
    static const QHash<QString, QString> colors{
        {QStringLiteral("keyword"), QStringLiteral("#0000FF")},   {QStringLiteral("selector-tag"), QStringLiteral("#0000FF")},
        {QStringLiteral("built_in"), QStringLiteral("#267F99")},  {QStringLiteral("type"), QStringLiteral("#267F99")},
        {QStringLiteral("literal"), QStringLiteral("#098658")},   {QStringLiteral("number"), QStringLiteral("#098658")},
        {QStringLiteral("string"), QStringLiteral("#A31515")},    {QStringLiteral("regexp"), QStringLiteral("#A31515")},
        {QStringLiteral("title"), QStringLiteral("#795E26")},     {QStringLiteral("title.class_"), QStringLiteral("#795E26")},
        {QStringLiteral("title.function_"), QStringLiteral("#795E26")}, {QStringLiteral("comment"), QStringLiteral("#008000")},
        {QStringLiteral("doctag"), QStringLiteral("#008000")},    {QStringLiteral("meta"), QStringLiteral("#AF00DB")},
        {QStringLiteral("meta-keyword"), QStringLiteral("#AF00DB")}, {QStringLiteral("meta-string"), QStringLiteral("#AF00DB")},
        {QStringLiteral("attr"), QStringLiteral("#FF0000")},      {QStringLiteral("attribute"), QStringLiteral("#FF0000")},
        {QStringLiteral("variable"), QStringLiteral("#001080")},  {QStringLiteral("template-variable"), QStringLiteral("#001080")},
        {QStringLiteral("params"), QStringLiteral("#001080")},    {QStringLiteral("symbol"), QStringLiteral("#0451A5")},
        {QStringLiteral("bullet"), QStringLiteral("#0451A5")},    {QStringLiteral("tag"), QStringLiteral("#800000")},
        {QStringLiteral("name"), QStringLiteral("#800000")},      {QStringLiteral("section"), QStringLiteral("#800000")},
        {QStringLiteral("selector-id"), QStringLiteral("#800000")}, {QStringLiteral("selector-class"), QStringLiteral("#800000")},
        {QStringLiteral("addition"), QStringLiteral("#098658")},  {QStringLiteral("deletion"), QStringLiteral("#A31515")},
    };
    const auto it = colors.constFind(word);
    if (it == colors.constEnd()) return std::nullopt;
    return *it;
}

}  // namespace code_highlighter
