#include "import/plain_text_import.h"

#include "utils/json.h"

#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QHash>
#include <QtCore/QStringDecoder>

namespace plain_text_import {

QString importExtension(const QString& fileName) {
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    if (dot <= 0) return {};
    return fileName.mid(dot).toLower();
}

QString importTitle(const QString& fileName) {
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    if (dot <= 0) return fileName;
    return fileName.left(dot);
}

bool isImportSpace(QChar c) {
    return c.isSpace() || c.unicode() == 0xFEFF;
}

QString trimmedImportSpace(const QString& text) {
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isImportSpace(text.at(begin))) ++begin;
    while (end > begin && isImportSpace(text.at(end - 1))) --end;
    return text.mid(begin, end - begin);
}

bool isBlank(const QString& text) {
    for (const QChar c : text)
        if (!isImportSpace(c)) return false;
    return true;
}

const QList<QString>& acceptedExtensions() {
    static const QList<QString> list = {
        QStringLiteral(".docx"), QStringLiteral(".doc"), QStringLiteral(".pptx"), QStringLiteral(".ppt"),
        QStringLiteral(".pdf"), QStringLiteral(".html"), QStringLiteral(".htm"), QStringLiteral(".txt"),
        QStringLiteral(".md"), QStringLiteral(".markdown"), QStringLiteral(".tex"), QStringLiteral(".csv"),
        QStringLiteral(".tsv"), QStringLiteral(".json"), QStringLiteral(".yaml"), QStringLiteral(".yml"),
        QStringLiteral(".xml"), QStringLiteral(".toml"), QStringLiteral(".ini"), QStringLiteral(".cfg"),
        QStringLiteral(".conf"), QStringLiteral(".log"), QStringLiteral(".py"), QStringLiteral(".js"),
        QStringLiteral(".mjs"), QStringLiteral(".cjs"), QStringLiteral(".ts"), QStringLiteral(".dart"),
        QStringLiteral(".java"), QStringLiteral(".c"), QStringLiteral(".h"), QStringLiteral(".cpp"),
        QStringLiteral(".cc"), QStringLiteral(".cxx"), QStringLiteral(".hpp"), QStringLiteral(".cs"),
        QStringLiteral(".go"), QStringLiteral(".rs"), QStringLiteral(".rb"), QStringLiteral(".php"),
        QStringLiteral(".swift"), QStringLiteral(".kt"), QStringLiteral(".kts"), QStringLiteral(".sh"),
        QStringLiteral(".bash"), QStringLiteral(".bat"), QStringLiteral(".ps1"), QStringLiteral(".sql"),
        QStringLiteral(".r"), QStringLiteral(".lua"), QStringLiteral(".scala"), QStringLiteral(".pl"),
        QStringLiteral(".png"), QStringLiteral(".jpg"), QStringLiteral(".jpeg"), QStringLiteral(".gif"),
        QStringLiteral(".webp"), QStringLiteral(".bmp"), QStringLiteral(".svg"),
    };
    return list;
}

bool isSupportedImportFile(const QString& path) {
    const QString ext = importExtension(QFileInfo(path).fileName());
    return !ext.isEmpty() && acceptedExtensions().contains(ext);
}

std::optional<QString> readTextLenient(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) return std::nullopt;
    return decodeTextLenient(bytes);
}

QString decodeTextLenient(const QByteArray& bytes) {
    // A leading byte-order mark stays in the text: the body is kept as found.
    const auto flags = QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom;
    QStringDecoder strict(QStringDecoder::Utf8, flags);
    QString text = strict.decode(bytes);
    if (!strict.hasError()) return text;
    // The same decoder puts U+FFFD in place of each malformed sequence.
    QStringDecoder lenient(QStringDecoder::Utf8, flags);
    return QString(lenient.decode(bytes));
}

}  // namespace plain_text_import

std::optional<QString> codeFenceLanguageForExt(const QString& ext) {
    static const QHash<QString, QString> table = {
        {QStringLiteral(".json"), QStringLiteral("json")},    {QStringLiteral(".yaml"), QStringLiteral("yaml")},
        {QStringLiteral(".yml"), QStringLiteral("yaml")},     {QStringLiteral(".xml"), QStringLiteral("xml")},
        {QStringLiteral(".toml"), QStringLiteral("toml")},    {QStringLiteral(".ini"), QStringLiteral("ini")},
        {QStringLiteral(".cfg"), QStringLiteral("ini")},      {QStringLiteral(".conf"), QStringLiteral("ini")},
        {QStringLiteral(".log"), QString()},                  {QStringLiteral(".py"), QStringLiteral("python")},
        {QStringLiteral(".js"), QStringLiteral("javascript")}, {QStringLiteral(".mjs"), QStringLiteral("javascript")},
        {QStringLiteral(".cjs"), QStringLiteral("javascript")}, {QStringLiteral(".ts"), QStringLiteral("typescript")},
        {QStringLiteral(".dart"), QStringLiteral("dart")},    {QStringLiteral(".java"), QStringLiteral("java")},
        {QStringLiteral(".c"), QStringLiteral("c")},          {QStringLiteral(".h"), QStringLiteral("c")},
        {QStringLiteral(".cpp"), QStringLiteral("cpp")},      {QStringLiteral(".cc"), QStringLiteral("cpp")},
        {QStringLiteral(".cxx"), QStringLiteral("cpp")},      {QStringLiteral(".hpp"), QStringLiteral("cpp")},
        {QStringLiteral(".cs"), QStringLiteral("csharp")},    {QStringLiteral(".go"), QStringLiteral("go")},
        {QStringLiteral(".rs"), QStringLiteral("rust")},      {QStringLiteral(".scala"), QStringLiteral("scala")},
        {QStringLiteral(".rb"), QStringLiteral("ruby")},      {QStringLiteral(".php"), QStringLiteral("php")},
        {QStringLiteral(".swift"), QStringLiteral("swift")},  {QStringLiteral(".kt"), QStringLiteral("kotlin")},
        {QStringLiteral(".kts"), QStringLiteral("kotlin")},   {QStringLiteral(".sh"), QStringLiteral("bash")},
        {QStringLiteral(".bash"), QStringLiteral("bash")},    {QStringLiteral(".bat"), QStringLiteral("batch")},
        {QStringLiteral(".ps1"), QStringLiteral("powershell")}, {QStringLiteral(".sql"), QStringLiteral("sql")},
        {QStringLiteral(".r"), QStringLiteral("r")},          {QStringLiteral(".lua"), QStringLiteral("lua")},
        {QStringLiteral(".pl"), QStringLiteral("perl")},
    };
    const auto it = table.constFind(ext);
    if (it == table.constEnd()) return std::nullopt;
    return *it;
}

QString codeFenceFor(const QString& body) {
    qsizetype longest = 0;
    qsizetype run = 0;
    for (const QChar c : body) {
        run = c == QLatin1Char('`') ? run + 1 : 0;
        longest = std::max(longest, run);
    }
    return QString(std::max<qsizetype>(3, longest + 1), QLatin1Char('`'));
}

DocumentParseResult convertTextToCodeBlock(const QString& text, const QString& language) {
    QString body = text;
    body.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    body.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    if (language == QLatin1String("json")) {
        if (const auto parsed = json::parse(body)) {
            try {
                body = QString::fromUtf8(json::dumpPretty(*parsed, 2));
            } catch (const std::exception&) {
                // Unencodable (invalid UTF-8 in a string): the text as it was.
            }
        }
    }
    if (body.endsWith(QLatin1Char('\n'))) body.chop(1);
    const QString fence = codeFenceFor(body);
    return DocumentParseResult{fence + language + QLatin1Char('\n') + body + QLatin1Char('\n') + fence, {}};
}

QString sanitizeAttachmentName(const QString& name) {
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    const QString rawStem = dot <= 0 ? name : name.left(dot);
    const QString rawExt = dot <= 0 ? QString() : name.mid(dot + 1);
    auto asciiAlnum = [](QChar c) {
        return (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) || (c >= QLatin1Char('a') && c <= QLatin1Char('z')) ||
               (c >= QLatin1Char('0') && c <= QLatin1Char('9'));
    };
    QString stem;
    stem.reserve(rawStem.size());
    for (const QChar c : rawStem) {
        const QChar kept = asciiAlnum(c) || c == QLatin1Char('_') || c == QLatin1Char('-') ? c : QLatin1Char('_');
        if (kept == QLatin1Char('_') && stem.endsWith(QLatin1Char('_'))) continue;
        stem.append(kept);
    }
    while (stem.startsWith(QLatin1Char('_'))) stem.remove(0, 1);
    while (stem.endsWith(QLatin1Char('_'))) stem.chop(1);
    QString ext;
    for (const QChar c : rawExt)
        if (asciiAlnum(c)) ext.append(c.toLower());
    if (stem.isEmpty()) stem = QStringLiteral("imported_image");
    return ext.isEmpty() ? stem : stem + QLatin1Char('.') + ext;
}
