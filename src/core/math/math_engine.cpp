#include "core/math/math_engine.h"

#include "utils/errors.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QFile>
#include <QtCore/QHash>
#include <QtCore/QLoggingCategory>
#include <QtCore/QObject>
#include <QtGui/QFont>
#include <QtGui/QFontMetricsF>
#include <QtGui/QGuiApplication>
#include <QtQml/QJSEngine>
#include <QtQml/QJSValue>

#include <atomic>
#include <cmath>
#include <mutex>

namespace tessik::detail_math_engine {

constexpr int kMeasureSize = 1000;

// The engine's compiler warns about every minified `let` it sees used before
// its declaration (hundreds at each start); they say nothing about our code.
QLoggingCategory::CategoryFilter previousFilter = nullptr;

void filterCategories(QLoggingCategory* category) {
    if (previousFilter) previousFilter(category);
    if (qstrcmp(category->categoryName(), "qt.qml.compiler") == 0) category->setEnabled(QtWarningMsg, false);
}

void quietCompiler() {
    static std::once_flag once;
    std::call_once(once, [] { previousFilter = QLoggingCategory::installFilter(filterCategories); });
}

QStringList familyList(const QString& css) {
    QStringList out;
    for (QString f : css.split(u',', Qt::SkipEmptyParts)) {
        f = f.trimmed();
        if (f.size() >= 2 && (f.front() == u'"' || f.front() == u'\'') && f.back() == f.front()) f = f.mid(1, f.size() - 2);
        if (!f.isEmpty()) out << f;
    }
    if (out.isEmpty()) out << QStringLiteral("serif");
    return out;
}

}  // namespace tessik::detail_math_engine

// Widths of text in fonts the maths fonts lack (Chinese, accented letters),
// asked for by the script. Measured with Qt so that they match what Qt's SVG
// renderer draws; the script estimates them where there is no GUI application.
class MathTextMeasure : public QObject {
    Q_OBJECT
public:
    explicit MathTextMeasure(QObject* parent = nullptr)
        : QObject(parent), fontsUsable_(qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr) {}

    // Advance of `text` at a 1000 px font of that CSS family and style; -1
    // when fonts cannot be used here.
    Q_INVOKABLE double width(const QString& text, const QString& family, bool italic, bool bold);

private:
    QHash<QString, std::shared_ptr<QFontMetricsF>> metrics_;
    bool fontsUsable_ = false;
};

double MathTextMeasure::width(const QString& text, const QString& family, bool italic, bool bold) {
    using namespace tessik::detail_math_engine;
    if (!fontsUsable_) return -1;
    const QString key = family + (italic ? u'i' : u'-') + (bold ? u'b' : u'-');
    auto it = metrics_.find(key);
    if (it == metrics_.end()) {
        QFont font;
        font.setFamilies(familyList(family));
        font.setPixelSize(kMeasureSize);
        font.setItalic(italic);
        font.setBold(bold);
        it = metrics_.insert(key, std::make_shared<QFontMetricsF>(font));
    }
    return (*it)->horizontalAdvance(text);
}

// The break-off flag the script looks at while it works (see interrupt()).
class MathStopFlag : public QObject {
    Q_OBJECT
public:
    explicit MathStopFlag(QObject* parent = nullptr) : QObject(parent) {}

    Q_INVOKABLE bool requested() const { return requested_.load(std::memory_order_relaxed); }
    void set(bool requested) { requested_.store(requested, std::memory_order_relaxed); }

private:
    std::atomic<bool> requested_{false};
};

struct MathEngine::Js {
    QJSEngine engine;
    QJSValue module;
    QJSValue typeset;
    MathStopFlag* stop = nullptr;
};

MathEngine::MathEngine() : js_(std::make_unique<Js>()) {
    tessik::detail_math_engine::quietCompiler();
    QJSEngine& engine = js_->engine;
    // Owned by the engine.
    auto* measure = new MathTextMeasure(&engine);
    engine.globalObject().setProperty(QStringLiteral("TessikText"), engine.newQObject(measure));
    js_->stop = new MathStopFlag(&engine);
    engine.globalObject().setProperty(QStringLiteral("TessikStop"), engine.newQObject(js_->stop));
    const QJSValue loaded = engine.evaluate(script(), QStringLiteral("typesetter.js"));
    if (loaded.isError()) {
        throw AppError(QStringLiteral("The formula typesetter could not start: %1").arg(loaded.toString()),
                       QStringLiteral("公式排版引擎无法启动：%1").arg(loaded.toString()));
    }
    js_->module = engine.globalObject().property(QStringLiteral("TessikMath"));
    js_->typeset = js_->module.property(QStringLiteral("typeset"));
    if (!js_->typeset.isCallable()) {
        throw AppError(QStringLiteral("The formula typesetter could not start: its script is incomplete."),
                       QStringLiteral("公式排版引擎无法启动：脚本不完整。"));
    }
}

MathEngine::~MathEngine() = default;

QString MathEngine::script() {
    static const QString source = [] {
        QFile f(QStringLiteral(":/tessik/math/typesetter.js"));
        if (!f.open(QIODevice::ReadOnly)) return QString();
        return QString::fromUtf8(f.readAll());
    }();
    return source;
}

void MathEngine::interrupt() {
    // Not QJSEngine::setInterrupted(): stopping the engine at an arbitrary
    // point from another thread can leave it reading half-made values and crash.
    js_->stop->set(true);
}

void MathEngine::setFlatAttributes(bool flat) {
    js_->module.property(QStringLiteral("setFlatAttributes")).call({flat});
}

TypesetFormula MathEngine::typeset(const QString& tex, MathMode mode) {
    // A break-off meant for the previous formula must not stop this one.
    js_->stop->set(false);
    const QJSValue out = js_->typeset.call({tex, mode == MathMode::Display});
    if (out.property(QStringLiteral("brokenOff")).toBool()) {
        return TypesetFormula::failure(QString::fromLatin1(TypesetFormula::kTimeoutId));
    }
    if (out.isError()) return TypesetFormula::failure(QString::fromLatin1(TypesetFormula::kFailedId), out.toString());
    const QJSValue failure = out.property(QStringLiteral("failure"));
    if (!failure.isUndefined()) {
        return TypesetFormula::failure(QString::fromLatin1(TypesetFormula::kFailedId), failure.toString());
    }

    TypesetFormula f;
    f.svg = out.property(QStringLiteral("svg")).toString().toUtf8();
    f.width = out.property(QStringLiteral("width")).toNumber();
    f.ascent = out.property(QStringLiteral("ascent")).toNumber();
    f.descent = out.property(QStringLiteral("descent")).toNumber();
    if (!std::isfinite(f.width) || !std::isfinite(f.ascent) || !std::isfinite(f.descent) || f.svg.isEmpty()) {
        return TypesetFormula::failure(QString::fromLatin1(TypesetFormula::kFailedId),
                                       QStringLiteral("no drawing was produced"));
    }
    const QJSValue errorId = out.property(QStringLiteral("errorId"));
    if (errorId.isUndefined()) {
        f.status = TypesetFormula::Status::Ok;
        return f;
    }
    f.errorId = errorId.toString();
    f.status = f.errorId == QLatin1String("UnsupportedTag") ? TypesetFormula::Status::Unsupported
                                                             : TypesetFormula::Status::TexError;
    f.errorMessage = out.property(QStringLiteral("errorMessage")).toString();
    const QJSValue args = out.property(QStringLiteral("errorArgs"));
    const int n = args.property(QStringLiteral("length")).toInt();
    for (int i = 0; i < n; ++i) f.errorArgs << args.property(quint32(i)).toString();
    return f;
}

#include "math_engine.moc"
