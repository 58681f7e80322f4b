#include "import/import_dispatch.h"

#include "import/delimited_text.h"
#include "import/import_reasons.h"
#include "import/plain_text_import.h"
#include "utils/coro.h"
#include "utils/errors.h"

#include <QtCore/QFile>
#include <QtCore/QFileInfo>

namespace import_dispatch {

namespace {
const QStringList& pictureExtensions() {
    static const QStringList list = {QStringLiteral(".png"), QStringLiteral(".jpg"), QStringLiteral(".jpeg"),
                                     QStringLiteral(".gif"), QStringLiteral(".webp"), QStringLiteral(".bmp"),
                                     QStringLiteral(".svg")};
    return list;
}

}  // namespace

bool isLegacyOfficeFormat(const QString& ext) {
    return ext == QLatin1String(".doc") || ext == QLatin1String(".ppt");
}

FileRead readImportFile(const QString& path) {
    FileRead out;
    const QFileInfo info(path);
    // A folder named like a file counts as missing.
    if (!info.exists() || !info.isFile()) return out;
    if (info.size() > import_reasons::kMaxFileBytes) {
        out.state = FileRead::State::tooLarge;
        return out;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        out.state = FileRead::State::unreadable;
        return out;
    }
    // Read at most one byte past the cap: a file that grew after the check
    // is still refused without holding it all.
    out.bytes = file.read(import_reasons::kMaxFileBytes + 1);
    if (file.error() != QFileDevice::NoError) {
        out.state = FileRead::State::unreadable;
        out.bytes.clear();
    } else if (out.bytes.size() > import_reasons::kMaxFileBytes) {
        out.state = FileRead::State::tooLarge;
        out.bytes.clear();
    } else {
        out.state = FileRead::State::read;
    }
    return out;
}

ImportParseOutcome dispatch(const QString& fileName, const FileRead& read, const ImportReaders& readers) {
    const QString title = plain_text_import::importTitle(fileName);
    const QString ext = plain_text_import::importExtension(fileName);
    auto fail = [&title](const QString& reason) {
        ImportParseOutcome o;
        o.failure = reason;
        o.title = title;
        return o;
    };
    try {
        if (read.state == FileRead::State::missing) return fail(import_reasons::couldNotRead());
        if (isLegacyOfficeFormat(ext)) return fail(import_reasons::legacyOfficeFormat());
        if (read.state == FileRead::State::tooLarge) return fail(import_reasons::fileTooLarge());

        if (pictureExtensions().contains(ext)) {
            if (read.state != FileRead::State::read) return fail(import_reasons::couldNotRead());
            if (read.bytes.isEmpty()) return fail(import_reasons::noReadableContent());
            const QString name = sanitizeAttachmentName(fileName);
            ImportParseOutcome o;
            o.content = QStringLiteral("![](att://") + name + QLatin1Char(')');
            o.images.append(ExtractedImage{name, read.bytes});
            o.title = title;
            return o;
        }

        // The code path is refused before the file is read.
        const bool known = ext == QLatin1String(".txt") || ext == QLatin1String(".md") ||
                           ext == QLatin1String(".markdown") || ext == QLatin1String(".tex") ||
                           ext == QLatin1String(".csv") || ext == QLatin1String(".tsv") ||
                           ext == QLatin1String(".html") || ext == QLatin1String(".htm") ||
                           ext == QLatin1String(".docx") || ext == QLatin1String(".pptx") ||
                           ext == QLatin1String(".pdf");
        const std::optional<QString> language = known ? std::nullopt : codeFenceLanguageForExt(ext);
        if (!known && !language) return fail(import_reasons::unsupportedType());
        if (read.state != FileRead::State::read) return fail(import_reasons::couldNotRead());

        DocumentParseResult result;
        if (ext == QLatin1String(".txt") || ext == QLatin1String(".md") || ext == QLatin1String(".markdown")) {
            result.markdown = plain_text_import::decodeTextLenient(read.bytes);
        } else if (ext == QLatin1String(".tex")) {
            if (!readers.tex) return fail(import_reasons::unsupportedType());
            result = readers.tex(plain_text_import::decodeTextLenient(read.bytes));
        } else if (ext == QLatin1String(".csv") || ext == QLatin1String(".tsv")) {
            result = convertCsvToMarkdown(plain_text_import::decodeTextLenient(read.bytes), ext == QLatin1String(".tsv"));
        } else if (ext == QLatin1String(".html") || ext == QLatin1String(".htm")) {
            if (!readers.html) return fail(import_reasons::unsupportedType());
            result = readers.html(plain_text_import::decodeTextLenient(read.bytes));
        } else if (ext == QLatin1String(".docx")) {
            if (!readers.docx) return fail(import_reasons::unsupportedType());
            auto parsed = readers.docx(read.bytes);
            if (!parsed || plain_text_import::isBlank(parsed->markdown)) return fail(import_reasons::wordUnreadable());
            result = std::move(*parsed);
        } else if (ext == QLatin1String(".pptx")) {
            if (!readers.pptx) return fail(import_reasons::unsupportedType());
            auto parsed = readers.pptx(read.bytes);
            if (!parsed || plain_text_import::isBlank(parsed->markdown))
                return fail(import_reasons::powerPointUnreadable());
            result = std::move(*parsed);
        } else if (ext == QLatin1String(".pdf")) {
            if (!readers.pdf) return fail(import_reasons::unsupportedType());
            try {
                result = readers.pdf(read.bytes);
            } catch (const std::exception& e) {
                return fail(import_reasons::pdfUnreadable(failureMessage(e)));
            }
        } else {
            result = convertTextToCodeBlock(plain_text_import::decodeTextLenient(read.bytes), *language);
        }

        if (plain_text_import::isBlank(result.markdown)) return fail(import_reasons::noReadableContent());
        ImportParseOutcome o;
        o.content = result.markdown;
        o.images = std::move(result.images);
        o.title = title;
        return o;
    } catch (...) {
        return fail(import_reasons::couldNotRead());
    }
}

}  // namespace import_dispatch

QCoro::Task<ImportParseOutcome> parseImportFile(QString path, ImportReaders readers) {
    const QString fileName = QFileInfo(path).fileName();
    import_dispatch::FileRead read;
    try {
        auto reading = [path] { return import_dispatch::readImportFile(path); };
        auto worker = coro::inBackground(reading);
        read = co_await std::move(worker);
    } catch (...) {
        read.state = import_dispatch::FileRead::State::unreadable;
    }
    co_return import_dispatch::dispatch(fileName, read, readers);
}
