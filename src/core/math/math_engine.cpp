#include "core/math/math_engine.h"

#include "core/math/formula_engine_backend.h"
#include "core/math/formula_engine_module_path.h"
#include "utils/errors.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>

#include <dlfcn.h>

#include <cmath>

namespace {

AppError startFailure(const QString& why) {
    return AppError(QStringLiteral("The formula typesetter could not start: %1").arg(why),
                    QStringLiteral("公式排版引擎无法启动：%1").arg(why));
}

// The engine's module, loaded once, by the first engine made (a worker of the
// typesetter's pool, off the UI thread), and kept to the end of the process.
struct EngineModule {
    MakeFormulaEngine make = nullptr;
    QString error;
};

const EngineModule& engineModule() {
    static const EngineModule module = [] {
        EngineModule m;
        // Where the build put it; beside the program when it was moved there.
        QStringList places{QString::fromUtf8(formula_engine_module::builtPath())};
        if (QCoreApplication::instance()) {
            places << QCoreApplication::applicationDirPath() + u'/' + QFileInfo(places.front()).fileName();
        }
        QString why;
        for (const QString& path : places) {
            void* handle = dlopen(QFile::encodeName(path).constData(), RTLD_LAZY | RTLD_LOCAL);
            if (!handle) {
                why = QString::fromLocal8Bit(dlerror());
                continue;
            }
            m.make = reinterpret_cast<MakeFormulaEngine>(dlsym(handle, kMakeFormulaEngineSymbol));
            if (m.make) return m;
            why = QStringLiteral("%1 has no engine").arg(path);
        }
        m.error = why;
        return m;
    }();
    return module;
}

}  // namespace

MathEngine::MathEngine() : MathEngine(script(), kFormulaEngineHeapLimit) {}

MathEngine::MathEngine(const QString& source, size_t heapLimit) {
    const EngineModule& module = engineModule();
    if (!module.make) throw startFailure(module.error);
    if (source.isEmpty()) throw startFailure(QStringLiteral("its script is missing."));
    QString error;
    js_.reset(module.make(source, heapLimit, &error));
    if (!js_) throw startFailure(error);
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

void MathEngine::interrupt() { js_->interrupt(); }

bool MathEngine::setFlatAttributes(bool flat) { return js_->setFlatAttributes(flat); }

TypesetFormula MathEngine::typeset(const QString& tex, MathMode mode) {
    const FormulaEngineOutput out = js_->typeset(tex, mode == MathMode::Display);
    if (out.kind == FormulaEngineOutput::Kind::Stopped) {
        return TypesetFormula::failure(QString::fromLatin1(TypesetFormula::kTimeoutId));
    }
    if (out.kind == FormulaEngineOutput::Kind::Failed) {
        return TypesetFormula::failure(QString::fromLatin1(TypesetFormula::kFailedId), out.failure);
    }
    if (!std::isfinite(out.width) || !std::isfinite(out.ascent) || !std::isfinite(out.descent) || out.svg.isEmpty()) {
        return TypesetFormula::failure(QString::fromLatin1(TypesetFormula::kFailedId),
                                       QStringLiteral("no drawing was produced"));
    }
    TypesetFormula f;
    f.svg = out.svg;
    f.width = out.width;
    f.ascent = out.ascent;
    f.descent = out.descent;
    if (!out.texError) {
        f.status = TypesetFormula::Status::Ok;
        return f;
    }
    f.errorId = out.errorId;
    f.status = f.errorId == QLatin1String("UnsupportedTag") ? TypesetFormula::Status::Unsupported
                                                             : TypesetFormula::Status::TexError;
    f.errorMessage = out.errorMessage;
    f.errorArgs = out.errorArgs;
    return f;
}
