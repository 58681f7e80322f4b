// An outside text or source file as a note: the lenient read, the fenced
// block (whose fence must outrun every backtick run inside), the attachment
// name, and the dispatcher, which never throws and gives content or a reason.
#include "import/import_dispatch.h"
#include "import/plain_text_import.h"

#include "fuzz_input.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace tessik::fuzz;
    if (size == 0) return 0;
    static const char* const kNames[] = {"a.json", "a.py", "a.log", "a.md", "a.txt", "a.png", "a.doc", "a.xyz", "a.csv", "a.tsv"};
    const QString name = QString::fromLatin1(kNames[data[0] % (sizeof kNames / sizeof kNames[0])]);
    const QByteArray bytes = bytesOf(data + 1, size - 1);
    const QString text = plain_text_import::decodeTextLenient(bytes);

    const QString language = codeFenceLanguageForExt(plain_text_import::importExtension(name)).value_or(QString());
    const QString md = convertTextToCodeBlock(text, language).markdown;
    const qsizetype fence = md.indexOf(QLatin1Char('\n')) - language.size();
    if (fence < 3 || !md.endsWith(QString(fence, QLatin1Char('`')))) std::abort();
    const QString body = md.mid(fence + language.size() + 1, md.size() - 2 * fence - language.size() - 2);
    if (body.contains(QString(fence, QLatin1Char('`')))) std::abort();

    const QString attachment = sanitizeAttachmentName(text);
    if (attachment.isEmpty() || attachment.startsWith(QLatin1Char('.'))) std::abort();
    for (const QChar c : attachment) {
        const bool ok = (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) ||
                        (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('_') || c == QLatin1Char('-') ||
                        c == QLatin1Char('.');
        if (!ok) std::abort();
    }

    import_dispatch::FileRead read;
    read.state = import_dispatch::FileRead::State::read;
    read.bytes = bytes;
    const ImportParseOutcome o = import_dispatch::dispatch(name, read, ImportReaders{});
    if (o.content.has_value() == o.failure.has_value()) std::abort();
    if (o.content && plain_text_import::isBlank(*o.content)) std::abort();
    return 0;
}
