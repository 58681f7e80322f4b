#include "core/math/math_typesetter.h"

#include "support/math_formulas.h"
#include "support/event_wait.h"

#include <gtest/gtest.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>
#include <QtCore/QScopeGuard>
#include <QtCore/QThread>

#include <atomic>
#include <cstdlib>
#include <thread>
#include <vector>

#include <sched.h>
#include <QtTest/QSignalSpy>

namespace tessik::test_math_typesetter {

using Status = TypesetFormula::Status;

// A matrix of fractions, its typesetting time growing with its cells.
QString fractionMatrix(int rows, int columns) {
    QString tex = QStringLiteral(R"(\begin{pmatrix})");
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c) {
            tex += QStringLiteral(R"(\frac{\sqrt{x_{%1}}}{y^{%2}}%3)").arg(r).arg(c).arg(c + 1 < columns ? "&" : "");
        }
        tex += QStringLiteral(R"(\\)");
    }
    return tex + QStringLiteral(R"(\end{pmatrix})");
}

// Runs the event loop until `done` or a generous limit (formulas finish in well under it).
template <typename Pred>
bool spinUntil(Pred done, int limitMs = 60000) {
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > limitMs) return false;
        processEventsOrSleep();
    }
    return true;
}

MathTypesetter::Options oneWorker() {
    MathTypesetter::Options o;
    o.threads = 1;
    return o;
}

TEST(MathTypesetter, AFormulaIsTypesetOnceAndThenServedFromTheCache) {
    MathTypesetter typesetter(oneWorker());
    QSignalSpy ready(&typesetter, &MathTypesetter::formulaReady);
    const QString tex = QStringLiteral(R"(\frac{a}{b})");
    EXPECT_FALSE(typesetter.cached(tex, MathMode::Inline).has_value());

    // Asked for several times while under way: typeset once, every caller answered.
    QList<QFuture<TypesetFormula>> futures;
    for (int i = 0; i < 5; ++i) futures << typesetter.typeset(tex, MathMode::Inline);
    ASSERT_TRUE(spinUntil([&] { return ready.count() >= 1; }));
    for (auto& f : futures) {
        ASSERT_TRUE(f.isFinished());
        EXPECT_TRUE(f.result().ok());
    }
    QCoreApplication::processEvents();
    EXPECT_EQ(ready.count(), 1);
    EXPECT_EQ(ready.at(0).at(0).toString(), tex);
    EXPECT_EQ(ready.at(0).at(1).value<MathMode>(), MathMode::Inline);

    const auto hit = typesetter.cached(tex, MathMode::Inline);
    ASSERT_TRUE(hit.has_value());
    EXPECT_EQ(*hit, futures.first().result());
    // The other mode is another formula.
    EXPECT_FALSE(typesetter.cached(tex, MathMode::Display).has_value());
    QFuture<TypesetFormula> again = typesetter.typeset(tex, MathMode::Inline);
    EXPECT_TRUE(again.isFinished());
    EXPECT_EQ(typesetter.cacheEntries(), 1);
}

TEST(MathTypesetter, WhatTheUserLooksAtGoesAheadOfWaitingWork) {
    MathTypesetter typesetter(oneWorker());
    QList<QString> order;
    QObject::connect(&typesetter, &MathTypesetter::formulaReady,
                     [&](const QString& tex, MathMode) { order << tex; });
    // The worker is still loading its engine, so all of these wait in the queue.
    const QList<QString> bulk = math_fixtures::variedFormulas(6);
    for (const QString& tex : bulk) typesetter.typeset(tex, MathMode::Display);
    const QString urgent = QStringLiteral("x^2");
    typesetter.typeset(urgent, MathMode::Inline, MathTypesetter::Priority::Interactive);
    ASSERT_TRUE(spinUntil([&] { return order.size() == bulk.size() + 1; }));
    EXPECT_EQ(order.first(), urgent);
    EXPECT_EQ(order.mid(1), bulk);
}

TEST(MathTypesetter, AFormulaThatRunsTooLongIsBrokenOffAndTheWorkerCarriesOn) {
    MathTypesetter::Options o = oneWorker();
    // Well above what a fresh engine's first formula takes on a busy machine.
    o.timeout = std::chrono::milliseconds(3000);
    MathTypesetter typesetter(o);
    // A large matrix of fractions takes many seconds, far past the limit.
    const QString big = fractionMatrix(120, 120);
    const TypesetFormula slow = typesetter.typesetAndWait(big, MathMode::Display);
    EXPECT_EQ(slow.status, Status::Failed);
    EXPECT_EQ(slow.errorId, QString::fromLatin1(TypesetFormula::kTimeoutId));
    EXPECT_EQ(slow.messageZh(), QStringLiteral("公式排版超时"));
    // Not tried again for every repaint.
    EXPECT_TRUE(typesetter.cached(big, MathMode::Display).has_value());

    const TypesetFormula next = typesetter.typesetAndWait(QStringLiteral("a+b"), MathMode::Inline);
    EXPECT_TRUE(next.ok()) << next.message().toStdString();
}

TEST(MathTypesetter, AWorkerHeldOffTheProcessorIsNotTakenForASlowFormula) {
    // The workers start on this thread's one processor, shared with busy
    // threads: a formula then takes many times its running time.
    cpu_set_t before;
    ASSERT_EQ(sched_getaffinity(0, sizeof before, &before), 0);
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(sched_getcpu(), &one);
    ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
    const auto restore = qScopeGuard([&] { sched_setaffinity(0, sizeof before, &before); });
    MathTypesetter::Options o = oneWorker();
    o.timeout = std::chrono::milliseconds(1500);
    MathTypesetter typesetter(o);
    ASSERT_TRUE(typesetter.typesetAndWait(QStringLiteral("x"), MathMode::Inline).ok());
    std::atomic<bool> stop{false};
    std::vector<std::thread> busy;
    for (int i = 0; i < 8; ++i) {
        busy.emplace_back([&stop] {
            while (!stop.load(std::memory_order_relaxed)) {
            }
        });
    }
    QElapsedTimer took;
    took.start();
    const TypesetFormula held = typesetter.typesetAndWait(fractionMatrix(20, 20), MathMode::Display);
    const qint64 wallMs = took.elapsed();
    stop = true;
    for (std::thread& t : busy) t.join();
    EXPECT_TRUE(held.ok()) << held.message().toStdString() << " after " << wallMs << " ms";
    // Held off past the limit indeed: the limit alone told the two apart.
    EXPECT_GT(wallMs, o.timeout.count()) << "the busy threads did not hold the worker off";
}

TEST(MathTypesetter, ASecondEngineLoadsOnlyWhenFormulasQueueBehindTheFirst) {
    MathTypesetter::Options o;
    o.threads = 2;
    MathTypesetter typesetter(o);
    typesetter.start();
    // One formula after another: the first engine does them all.
    for (const QString& tex : math_fixtures::variedFormulas(4)) {
        EXPECT_TRUE(typesetter.typesetAndWait(tex, MathMode::Inline).ok());
    }
    EXPECT_EQ(typesetter.engines(), 1);

    // Many at once: the second worker loads its engine and shares the work.
    QList<QFuture<TypesetFormula>> futures;
    for (const QString& tex : math_fixtures::variedFormulas(24)) futures << typesetter.typeset(tex, MathMode::Display);
    for (auto& f : futures) {
        f.waitForFinished();
        EXPECT_TRUE(f.result().ok()) << f.result().message().toStdString();
    }
    EXPECT_EQ(typesetter.engines(), 2);
}

TEST(MathTypesetter, TheCacheStaysWithinItsBudgetAndKeepsTheNewest) {
    MathTypesetter::Options o = oneWorker();
    o.cacheBytes = 40 * 1024;
    MathTypesetter typesetter(o);
    const QList<QString> formulas = math_fixtures::variedFormulas(40);
    for (const QString& tex : formulas) typesetter.typesetAndWait(tex, MathMode::Display);
    EXPECT_LE(typesetter.cacheBytes(), o.cacheBytes);
    EXPECT_GT(typesetter.cacheEntries(), 0);
    EXPECT_LT(typesetter.cacheEntries(), formulas.size());
    EXPECT_TRUE(typesetter.cached(formulas.last(), MathMode::Display).has_value());
    EXPECT_FALSE(typesetter.cached(formulas.first(), MathMode::Display).has_value());
}

TEST(MathTypesetter, StoppingAnswersEveryWaitingRequest) {
    MathTypesetter typesetter(oneWorker());
    QList<QFuture<TypesetFormula>> futures;
    for (const QString& tex : math_fixtures::variedFormulas(20)) futures << typesetter.typeset(tex, MathMode::Display);
    typesetter.shutdown();
    int stopped = 0;
    for (auto& f : futures) {
        ASSERT_TRUE(f.isFinished());
        if (f.result().status == Status::Failed) ++stopped;
    }
    EXPECT_GT(stopped, 0);
    // Asking afterwards answers at once instead of waiting forever.
    QFuture<TypesetFormula> late = typesetter.typeset(QStringLiteral("y"), MathMode::Inline);
    ASSERT_TRUE(late.isFinished());
    EXPECT_EQ(late.result().status, Status::Failed);
}

// A fresh process, so that this thread is the first to ask for it: a picture
// provider asks from Qt's reader thread, which ends with its engine.
TEST(MathTypesetterInstanceDeathTest, LivesOnTheApplicationsThreadWhicheverThreadAsksFirst) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            QThread* home = nullptr;
            std::thread([&] { home = MathTypesetter::instance().thread(); }).join();
            std::_Exit(home == QCoreApplication::instance()->thread() ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

}  // namespace tessik::test_math_typesetter
