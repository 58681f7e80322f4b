#pragma once
// What the reads of note files share (note_files.cpp, note_scan.cpp): the
// files' suffixes, a note's opened text as its document, and the look at a
// document as a view on the worker that opened it.
#include "foundation/crypto/secure_bytes.h"
#include "utils/json.h"
#include "utils/json_view.h"

#include <QtCore/QByteArray>
#include <QtCore/QString>

#include <functional>

namespace crypto_core {
class SealOpener;
}

namespace note_file_opening {

inline const QString kJsonEnc = QStringLiteral(".json.enc");
inline const QString kMdEnc = QStringLiteral(".md.enc");
inline const QString kMd = QStringLiteral(".md");

// A note's opened text as its document; the text is wiped once read.
Json noteJsonOf(QByteArray& plain);
// A document's "format" (or "schema") as an unknown-schema error names it.
QString schemaOf(const Json& doc);

// A known document that reads as a view goes to `see`; anything else (the
// rare "-0", a repeated key, an unknown schema, a text that is no object)
// is opened again as a tree below, so that it fails or is kept as before.
// The plain text is opened into `plain`'s memory and wiped after, the memory
// kept: a job of many notes opens them all in one buffer, and through one
// `opener` when it is given.
bool seenAsView(const std::function<void(JsonView)>& see, const SecureBytes& dek, const QByteArray& sealed,
                QByteArray& plain, crypto_core::SealOpener* opener = nullptr,
                JsonView::KeyCheck keys = JsonView::KeyCheck::whole);

}  // namespace note_file_opening
