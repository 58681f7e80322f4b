#pragma once
// What a document reader gives back, what the dispatcher makes of one file,
// and the events of a batch import. Readers never write to the vault: they
// hand Markdown and pictures to the batch, which creates the note.
#include <QtCore/QByteArray>
#include <QtCore/QList>
#include <QtCore/QString>

#include <optional>

// One picture taken out of a document, stored with the new note under
// `fileName`; the Markdown refers to it as "![](att://" + fileName + ")".
// The bytes are kept as found, never re-encoded.
struct ExtractedImage {
    QString fileName;
    QByteArray bytes;

    bool operator==(const ExtractedImage&) const = default;
};

// The value every reader returns. An empty `markdown` is reported by the
// dispatcher as a file without readable content.
struct DocumentParseResult {
    QString markdown;
    QList<ExtractedImage> images;
};

// One file a batch skipped: base name with extension, and the reason in the
// current language.
struct ImportFailure {
    QString fileName;
    QString reason;

    bool operator==(const ImportFailure&) const = default;
};

// What the dispatcher makes of one file: `content` set exactly when
// `failure` is not. `title` is the base name without its extension, set
// either way.
struct ImportParseOutcome {
    std::optional<QString> content;
    std::optional<QString> failure;
    QList<ExtractedImage> images;
    QString title;

    bool ok() const { return content.has_value() && !failure.has_value(); }
};

// One progress event of a batch. `current` counts the files finished before
// `currentFile`; the final event has `done`, `current == total`, and the
// only non-empty lists.
struct ImportProgress {
    int total = 0;
    int current = 0;
    QString currentFile;
    bool done = false;
    QList<QString> imported;
    QList<ImportFailure> failures;
};
