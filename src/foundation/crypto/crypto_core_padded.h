#pragma once
// Opening a sealed payload for a parser that reads past the end of its input
// (simdjson): the result keeps spare capacity, so the parser needs no copy.
#include "foundation/crypto/secure_bytes.h"

#include <QtCore/QByteArray>

#include <memory>
#include <thread>

namespace crypto_core {

// As decryptBytesWithDek, with `spareCapacity` bytes reserved past the end of
// the result.
QByteArray decryptBytesWithDekPadded(const SecureBytes& key, const QByteArray& sealed, qsizetype spareCapacity);
// The same into `buffer`'s memory when it has the room (memory touched
// beforehand, so that the decryption does not fault its pages in).
QByteArray decryptBytesWithDekPadded(const SecureBytes& key, const QByteArray& sealed, qsizetype spareCapacity,
                                     QByteArray buffer);

// A sealed text taken apart before its key is known (while the key derives):
// the nonce, the tag and the ciphertext decoded from their base64, the
// ciphertext into the memory given, where it is later opened in place.
struct SealedAhead {
    unsigned char nonce[12];
    unsigned char tag[16];
    QByteArray text;
    // The ciphertext's base64 (without its padding): `sourceChars`
    // characters of `source` from `sourceAt`. The sealed bytes themselves
    // where they hold it as it stands (shared, not copied); read again by
    // OpenedApart's check of the tag while `text` is opened in place.
    QByteArray source;
    qsizetype sourceAt = 0;
    qsizetype sourceChars = 0;
};
// False, `into.text`'s memory kept, when the text is not of a form that
// opens (decryptBytesWithDek would fail on it whatever the key): the caller
// then opens it as before, which reports it.
bool decodeSealedAhead(const QByteArray& sealed, qsizetype spareCapacity, SealedAhead& into);
// What decryptBytesWithDekPadded gives for the text decoded, in its memory:
// the same plain text, or CryptoError when the tag does not verify (the
// memory wiped then).
QByteArray openSealedAhead(const SecureBytes& key, SealedAhead&& ahead);

// The same opened on several threads for a large text, in the cipher's
// counter mode, a share on each of `lanes` threads, while one more thread
// checks the tag. In place: `ahead.text` opened where it is, the tag checked
// over the ciphertext decoded again from `ahead.source`, which must stay as it
// is until verified() answers (the text needs no second room beside its
// ciphertext). Apart: the plain text written into `out` (room for the whole
// text), the tag checked over `ahead.text`, which must stay as it is until
// then. The constructor returns once the plain text is written; nothing read
// from it may be used before verified() is true, and the caller wipes it when
// that is false. `ahead` must outlive the opening.
class OpenedApart {
public:
    OpenedApart(const SecureBytes& key, SealedAhead& ahead, int lanes);
    OpenedApart(const SecureBytes& key, const SealedAhead& ahead, unsigned char* out, int lanes);
    ~OpenedApart();
    OpenedApart(const OpenedApart&) = delete;
    OpenedApart& operator=(const OpenedApart&) = delete;

    // Waits for the tag: true when the key opens the text and nothing of it
    // was changed.
    bool verified();
    // Whether a text of this size can be opened so.
    static bool fits(qsizetype textBytes);

private:
    void open(const SecureBytes& key, const SealedAhead& ahead, const unsigned char* in, unsigned char* out, int lanes,
              bool fromSource);

    std::thread check_;
    bool verdict_ = false;
    bool written_ = false;
};

// The last one for many texts on one thread, with one cipher context for
// all of them: a context made, set up and freed for each was a tenth of
// opening a note of a few kilobytes. Fails as that one fails. The context
// (and the last key's schedule in it) is wiped when the opener goes.
class SealOpener {
public:
    SealOpener();
    ~SealOpener();
    SealOpener(const SealOpener&) = delete;
    SealOpener& operator=(const SealOpener&) = delete;

    QByteArray open(const SecureBytes& key, const QByteArray& sealed, qsizetype spareCapacity, QByteArray buffer);

private:
    struct Cipher;
    std::unique_ptr<Cipher> cipher_;
};

}  // namespace crypto_core
