#include "services/enc_store/note_reads.h"
#include "foundation/crypto/crypto_core.h"
#include "foundation/crypto/key_formats.h"
#include "utils/coro.h"

#include <gtest/gtest.h>

#include <QtCore/QElapsedTimer>
#include <QtCore/QThread>

#include <atomic>

namespace {

std::atomic<int> openedReads{0};

// Answers with the path it was asked for; "fail" fails.
void openByName(const NoteReadBatcher::Request& request, NoteReadBatcher::Outcome& out, crypto_core::DekUnwrapper&,
                NoteReadBatcher::Scratch&) {
    ++openedReads;
    if (request.first == QLatin1String("fail")) throw std::runtime_error("unreadable");
    out.document = Json(request.first.toStdString());
}

QCoro::Task<std::optional<Json>> answerOf(NoteReadBatcher::Reading reading) {
    NoteReadBatcher::Outcome got = co_await std::move(reading);
    if (got.failure) std::rethrow_exception(got.failure);
    co_return std::move(got.document);
}

// Waits, without running the owning thread's events, until `n` reads were
// opened; false after a few seconds.
bool openedReach(int n) {
    QElapsedTimer clock;
    clock.start();
    while (openedReads.load() < n && clock.elapsed() < 10'000) QThread::msleep(5);
    return openedReads.load() >= n;
}

}  // namespace

// Thousands of reads asked for at once go to the workers a few slices at a
// time: while the owning thread takes none of the answers, no more slices are
// opened than are allowed out, and once it does, every reader gets its own.
TEST(NoteReadBatcher, ReadsOfThousandsGoOutAFewSlicesAtATimeAndEachGetsItsAnswer) {
    openedReads = 0;
    NoteReadBatcher batcher(&openByName);
    constexpr int kReads = 1000;
    std::vector<std::optional<QCoro::Task<std::optional<Json>>>> reads;
    for (int i = 0; i < kReads; ++i) {
        NoteReadBatcher::Request request;
        request.first = i == 500 ? QStringLiteral("fail") : QStringLiteral("note-%1").arg(i);
        reads.emplace_back(answerOf(batcher.read(std::move(request))));
    }
    reads[700].reset();

    const int allowed = NoteReadBatcher::kRunningSlices * NoteReadBatcher::kSlice;
    ASSERT_TRUE(openedReach(allowed));
    QThread::msleep(150);
    EXPECT_EQ(openedReads.load(), allowed) << "slices went out while no answer was taken";

    for (int i = 0; i < kReads; ++i) {
        SCOPED_TRACE(i);
        if (!reads[i]) continue;
        if (i == 500) {
            EXPECT_THROW(coro::waitFor(std::move(*reads[i])), std::runtime_error);
            continue;
        }
        const std::optional<Json> got = coro::waitFor(std::move(*reads[i]));
        ASSERT_TRUE(got);
        EXPECT_EQ(*got, Json(QStringLiteral("note-%1").arg(i).toStdString()));
    }
    EXPECT_EQ(openedReads.load(), kReads) << "a dropped reader's file is still read, once";
}

// Answers with the note key its wrap opens to, under the vault key it came with.
void openKey(const NoteReadBatcher::Request& request, NoteReadBatcher::Outcome& out, crypto_core::DekUnwrapper& keys,
             NoteReadBatcher::Scratch&) {
    out.document = Json(crypto_core::b64e(keys.unwrap(request.wraps.get().at("mk"))).toStdString());
}

// Reads of one job whose vault key changes between them (a rotation while
// they were asked for) each open their note key under their own vault key.
TEST(NoteReadBatcher, EachReadOpensItsKeyUnderItsOwnVaultKey) {
    NoteReadBatcher batcher(&openKey);
    const SecureBytes before = crypto_core::randKey();
    const SecureBytes after = crypto_core::randKey();
    std::vector<SecureBytes> deks;
    std::vector<QCoro::Task<std::optional<Json>>> reads;
    for (int i = 0; i < 6; ++i) {
        const SecureBytes& mk = i < 2 || i == 4 ? before : after;
        deks.push_back(crypto_core::randKey());
        NoteReadBatcher::Request request;
        request.first = QStringLiteral("note-%1").arg(i);
        request.mk = mk;
        request.wraps = Json{{"mk", crypto_core::wrapDek(mk, deks.back()).toJson()}};
        reads.push_back(answerOf(batcher.read(std::move(request))));
    }
    for (int i = 0; i < 6; ++i) {
        const std::optional<Json> got = coro::waitFor(std::move(reads[size_t(i)]));
        ASSERT_TRUE(got) << i;
        EXPECT_EQ(*got, Json(crypto_core::b64e(deks[size_t(i)]).toStdString())) << i;
    }
}
