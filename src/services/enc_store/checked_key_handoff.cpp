#include "services/enc_store/checked_key_handoff.h"

#include "utils/thread_hand_over.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QMessageAuthenticationCode>
#include <QtCore/QRandomGenerator>

#include <mutex>
#include <utility>

#include <openssl/crypto.h>

namespace tessik::detail_checked_key_handoff {

struct Kept {
    QString root;
    QString salt;
    int iter = 0;
    QByteArray passwordTag;
    SecureBytes key;
    std::optional<checked_key_handoff::OpenedIndex> index;
    qint64 atMs = 0;
};

struct State {
    std::mutex mutex;
    std::optional<Kept> kept;
    std::function<qint64()> now;
    std::function<void()> afterDerivation;
    QByteArray tagSecret;
};

State& state() {
    static State s;
    return s;
}

qint64 nowMs(State& s) {
    if (s.now) return s.now();
    static QElapsedTimer clock = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return clock.elapsed();
}

// The password itself is never kept: a keyed hash under a secret of this
// process tells a matching one.
QByteArray passwordTag(State& s, const QString& password) {
    if (s.tagSecret.isEmpty()) {
        s.tagSecret.resize(32);
        QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(s.tagSecret.data()), 8);
    }
    QByteArray bytes = password.toUtf8();
    QByteArray tag = QMessageAuthenticationCode::hash(bytes, s.tagSecret, QCryptographicHash::Sha256);
    wipeBytes(bytes);
    return tag;
}

}  // namespace tessik::detail_checked_key_handoff

namespace checked_key_handoff {

using namespace tessik::detail_checked_key_handoff;

OpenedIndex::OpenedIndex(OpenedIndex&& other) noexcept
    : fileBytes(std::move(other.fileBytes)),
      records(std::move(other.records)),
      decoding(std::exchange(other.decoding, {})),
      heldOnDisk(std::exchange(other.heldOnDisk, {})) {}

OpenedIndex& OpenedIndex::operator=(OpenedIndex&& other) noexcept {
    if (this != &other) {
        takeOverFromWorkers();
        fileBytes = std::move(other.fileBytes);
        records = std::move(other.records);
        decoding = std::exchange(other.decoding, {});
        heldOnDisk = std::exchange(other.heldOnDisk, {});
    }
    return *this;
}

OpenedIndex::~OpenedIndex() { takeOverFromWorkers(); }

void OpenedIndex::takeOverFromWorkers() {
    if (decoding.isValid()) thread_hand_over::takenOver(decoding);
    if (heldOnDisk.isValid()) thread_hand_over::takenOver(heldOnDisk);
}

void put(const QString& vaultRoot, const MkKdfParams& params, const QString& password, const SecureBytes& key,
         std::optional<OpenedIndex> index) {
    State& s = state();
    // An earlier index (megabytes of records) is freed outside the lock.
    std::optional<Kept> earlier;
    {
        std::lock_guard lock(s.mutex);
        earlier = std::move(s.kept);
        s.kept = Kept{vaultRoot, params.salt, params.iter, passwordTag(s, password), key, std::move(index), nowMs(s)};
    }
}

std::optional<Checked> take(const QString& vaultRoot, const MkKdfParams& params, const QString& password) {
    State& s = state();
    std::lock_guard lock(s.mutex);
    if (!s.kept) return std::nullopt;
    Kept kept = std::move(*s.kept);
    s.kept.reset();
    const qint64 age = nowMs(s) - kept.atMs;
    bool matches = age >= 0 && age <= kKeepMs && kept.root == vaultRoot && kept.salt == params.salt &&
                   kept.iter == params.iter;
    if (matches) {
        const QByteArray tag = passwordTag(s, password);
        matches = tag.size() == kept.passwordTag.size() &&
                  CRYPTO_memcmp(tag.constData(), kept.passwordTag.constData(), static_cast<size_t>(tag.size())) == 0;
    }
    if (!matches) return std::nullopt;
    return Checked{std::move(kept.key), std::move(kept.index)};
}

void clear() {
    State& s = state();
    std::optional<Kept> dropped;
    std::lock_guard lock(s.mutex);
    dropped = std::move(s.kept);
    s.kept.reset();
}

void setClockForTests(std::function<qint64()> nowMs) {
    State& s = state();
    std::lock_guard lock(s.mutex);
    s.now = std::move(nowMs);
}

void setAfterDerivationForTests(std::function<void()> step) {
    State& s = state();
    std::lock_guard lock(s.mutex);
    s.afterDerivation = std::move(step);
}

void afterDerivation() {
    State& s = state();
    std::function<void()> step;
    {
        std::lock_guard lock(s.mutex);
        step = s.afterDerivation;
    }
    if (step) step();
}

}  // namespace checked_key_handoff
