// The two ways views show formulas: painted inside a component (a formula
// in a line of text) and as a Qt Quick item (previews, dialogs).
#include "widgets/math/formula_painter.h"
#include "widgets/math/tex_math_view.h"

#include "../quick_fixture.h"

#include <gtest/gtest.h>

#include <QtGui/QPainter>
#include <QtTest/QSignalSpy>

namespace tessik::test_formula_views {

template <typename Pred>
bool spinUntil(Pred done, int limitMs = 60000) {
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > limitMs) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

MathTypesetter::Options oneWorker() {
    MathTypesetter::Options o;
    o.threads = 1;
    return o;
}

TEST(FormulaPainter, APendingFormulaHasAnEstimateThenItsBoxAndDrawing) {
    MathTypesetter typesetter(oneWorker());
    FormulaPainter painter(&typesetter);
    QSignalSpy ready(&painter, &FormulaPainter::formulaReady);
    const QString tex = QStringLiteral(R"(\frac{a}{b})");
    const qreal em = 20;

    const FormulaPainter::Box first = painter.box(tex, MathMode::Inline, em);
    EXPECT_TRUE(first.pending);
    EXPECT_GT(first.size.width(), 0);
    QImage img(200, 100, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    {
        QPainter p(&img);
        EXPECT_FALSE(painter.paint(&p, QPointF(10, 60), tex, MathMode::Inline, em, Qt::black));
    }

    ASSERT_TRUE(spinUntil([&] { return ready.count() == 1; }));
    const TypesetFormula f = *typesetter.cached(tex, MathMode::Inline);
    const FormulaPainter::Box box = painter.box(tex, MathMode::Inline, em);
    EXPECT_FALSE(box.pending);
    EXPECT_FALSE(box.failed);
    EXPECT_DOUBLE_EQ(box.size.width(), f.width * em);
    EXPECT_DOUBLE_EQ(box.ascent, f.ascent * em);
    {
        QPainter p(&img);
        EXPECT_TRUE(painter.paint(&p, QPointF(10, 60), tex, MathMode::Inline, em, Qt::black));
    }
    int inkAbove = 0;
    int inkBelow = 0;
    for (int y = 0; y < img.height(); ++y) {
        for (int x = 0; x < img.width(); ++x) {
            if (qAlpha(img.pixel(x, y)) < 100) continue;
            (y < 60 ? inkAbove : inkBelow)++;
        }
    }
    EXPECT_GT(inkAbove, 0);
    EXPECT_GT(inkBelow, 0);  // the denominator hangs below the baseline
    // Only formulas this painter asked for are announced.
    typesetter.typesetAndWait(QStringLiteral("y"), MathMode::Inline);
    QCoreApplication::processEvents();
    EXPECT_EQ(ready.count(), 1);
}

TEST(FormulaPainter, AFormulaThatCannotBeTypesetFailsSoTheCallerShowsItsFallback) {
    MathTypesetter typesetter(oneWorker());
    FormulaPainter painter(&typesetter);
    QSignalSpy ready(&painter, &FormulaPainter::formulaReady);
    const QString tex = QStringLiteral(R"(\frac{1}{2)");
    painter.box(tex, MathMode::Inline, 16);
    ASSERT_TRUE(spinUntil([&] { return ready.count() == 1; }));
    const FormulaPainter::Box box = painter.box(tex, MathMode::Inline, 16);
    EXPECT_TRUE(box.failed);
    EXPECT_FALSE(box.pending);
    QImage img(50, 50, QImage::Format_ARGB32);
    QPainter p(&img);
    EXPECT_FALSE(painter.paint(&p, QPointF(0, 30), tex, MathMode::Inline, 16, Qt::black));
}

class TexMathViewTest : public QuickFixture {};

TEST_F(TexMathViewTest, TheItemTakesTheFormulasSizeAndShowsErrorsItsOwnWay) {
    QQuickWindow* w = load(R"(
        import QtQuick
        import Tessik
        Window {
            width: 400; height: 200
            color: "white"
            TexMathView { objectName: "math"; x: 10; y: 10; fontSize: 30; color: "#204080"; display: true }
        })");
    ASSERT_TRUE(w);
    auto* view = find<TexMathView>(QStringLiteral("math"));
    ASSERT_TRUE(view);

    view->setTex(QStringLiteral(R"(\sum_{i=1}^{n} i^2)"));
    ASSERT_TRUE(spinUntil([&] { return view->ready(); }));
    const TypesetFormula f = *MathTypesetter::instance().cached(view->tex(), MathMode::Display);
    EXPECT_FALSE(view->hasError());
    EXPECT_DOUBLE_EQ(view->implicitWidth(), f.width * 30);
    EXPECT_DOUBLE_EQ(view->implicitHeight(), f.height() * 30);
    EXPECT_DOUBLE_EQ(view->baseline(), f.ascent * 30);
    settle(100);
    const QImage shot = grab();
    keep(shot, QStringLiteral("tex_math_view"));
    int coloured = 0;
    for (int y = 0; y < shot.height(); ++y) {
        for (int x = 0; x < shot.width(); ++x) coloured += near(shot.pixel(x, y), qRgb(0x20, 0x40, 0x80), 30) ? 1 : 0;
    }
    EXPECT_GT(coloured, 50);

    // The previous formula stays until the next one is ready, then the error shows.
    view->setTex(QStringLiteral(R"(\unknowncommand)"));
    EXPECT_GT(view->implicitWidth(), 0);
    ASSERT_TRUE(spinUntil([&] { return view->ready(); }));
    EXPECT_TRUE(view->hasError());
    EXPECT_TRUE(view->errorMessage().contains(QStringLiteral(R"(\unknowncommand)")));
    EXPECT_GT(view->implicitWidth(), 0);

    view->setTex(QString());
    EXPECT_TRUE(view->ready());
    EXPECT_FALSE(view->hasError());
    EXPECT_EQ(view->implicitWidth(), 0);
}

// Previews come and go while the user types (a dialog closed with Enter, a
// block deleted): a view deleted just as its formula comes back from a worker
// must hear nothing of it, and a view kept hears its own answer.
TEST(TexMathViewLife, AViewDeletedAsItsFormulaComesBackHearsNothing) {
    MathTypesetter::Options o;
    o.threads = 1;
    MathTypesetter typesetter(o);
    ASSERT_TRUE(typesetter.typesetAndWait(QStringLiteral("x"), MathMode::Inline).ok());
    std::vector<TexMathView*> views;
    for (int i = 0; i < 600; ++i) {
        views.push_back(new TexMathView);
        views.back()->setTypesetter(&typesetter);
        views.back()->setTex(QStringLiteral("a_{%1}+b^{%2}").arg(i).arg(i * 7));
    }
    // The latest asked comes first: each view goes the moment its formula is
    // in the cache, while the worker still hands the answer over.
    QElapsedTimer t;
    t.start();
    while (!views.empty() && t.elapsed() < 120000) {
        const auto last = std::prev(views.end(), std::min<std::ptrdiff_t>(3, std::ssize(views)));
        for (auto it = views.end(); it != last;) {
            --it;
            if (typesetter.cached((*it)->tex(), MathMode::Inline)) {
                delete *it;
                it = views.erase(it);
                break;
            }
        }
    }
    EXPECT_TRUE(views.empty()) << views.size() << " formulas never came back";
    QCoreApplication::processEvents();
    TexMathView kept;
    kept.setTypesetter(&typesetter);
    kept.setTex(QStringLiteral("\\frac{1}{2}"));
    ASSERT_TRUE(spinUntil([&] { return kept.ready(); }));
    EXPECT_FALSE(kept.hasError());
    EXPECT_GT(kept.implicitWidth(), 0);
}

}  // namespace tessik::test_formula_views
