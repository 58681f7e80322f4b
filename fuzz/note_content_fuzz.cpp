// What other views read of a note without opening it: a thumbnail blob
// from the vault (anyone with a synced copy may have written it) and a
// legacy Markdown note's blocks for block links. A blob that reads gives
// back its picture when written again; block ids are the same for the
// same text and of the form "md" and up to five base-36 digits; a preview
// slice stays within its 500 characters and "..."; a rename that matched
// changes the text.
#include "import/embed_content_query.h"
#include "import/note_blocks_query.h"
#include "import/wiki_link_rename.h"
#include "services/note_thumbnail_service/note_thumbnail_service.h"

#include "fuzz_input.h"

#include <QtCore/QRegularExpression>

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace tessik::fuzz;
    if (size < 1) return 0;
    const QByteArray bytes = bytesOf(data + 1, size - 1);
    if (data[0] % 2 == 0) {
        for (const qint64 updated : {qint64(0), qint64(1000), qint64(-1)}) {
            const std::optional<QByteArray> png = NoteThumbnailService::decodeBlob(bytes, updated);
            if (!png) continue;
            if (png->isEmpty()) std::abort();
            if (NoteThumbnailService::decodeBlob(NoteThumbnailService::encodeBlob(updated, *png), updated) != png) std::abort();
        }
        return 0;
    }
    const QString text = QString::fromUtf8(bytes);
    static const QRegularExpression shape(QStringLiteral("^md[0-9a-z]{1,5}$"));
    const QList<links::NoteBlockInfo> once = note_blocks_query::noteBlocksFromMarkdown(text);
    const QList<links::NoteBlockInfo> again = note_blocks_query::noteBlocksFromMarkdown(text);
    if (again.size() != once.size()) std::abort();
    for (qsizetype i = 0; i < once.size(); ++i) {
        if (!shape.match(once[i].blockId).hasMatch() || once[i].blockId != again[i].blockId) std::abort();
    }
    const QString anchor = text.left(8);
    if (embed_query::previewSlice(text, anchor).size() > 503) std::abort();
    (void)embed_query::sliceMarkdownFromHeading(text, anchor);
    if (const std::optional<QString> renamed =
            wiki_rename::replaceMarkdownWikiLinks(text, QStringLiteral("A"), QStringLiteral("B"))) {
        if (*renamed == text) std::abort();
    }
    return 0;
}
