#pragma once
// How EncryptedRepo::writePrimaryJson writes a note's document (its
// PrimaryWrite): included by the callers that set more than the document.
#include "foundation/crypto/secure_bytes.h"
#include "services/enc_store/index_record.h"

#include <QtCore/QByteArray>

#include <functional>
#include <memory>
#include <optional>

class EarlyAtomicWrite;

struct PrimaryJsonWrite {
    // Changes the record; the index is then saved.
    std::function<void(IndexRecord&)> mutateMeta;
    std::optional<QByteArray> preEncodedJson;  // the document's compact JSON (UTF-8), when the caller has it
    // That text already sealed by the caller on a worker, and the key it
    // was sealed with (noteKeyForSealing). Written only while the record
    // still opens to that key; otherwise the text is sealed here.
    std::optional<QByteArray> preSealed;
    std::optional<SecureBytes> sealedWith;
    bool silent = false;  // keep the record's updated time
    // Return once the note file is on disk; the index save goes on and
    // joins later ones. Until it lands the note is listed as unsaved, so
    // that a kill meanwhile costs no metadata. Not for silent writes or
    // protected notes (their repair could not tell or read them).
    bool indexLater = false;
    // preSealed's bytes already being written beside the note's file
    // (earlyWritePath): committed instead of written again while the
    // record still opens to sealedWith and names that file.
    std::shared_ptr<EarlyAtomicWrite> earlyWrite;
};
