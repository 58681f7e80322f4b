#pragma once
// The JavaScript engine behind MathEngine. It lives in a module of its own
// (linked to libnode) that MathEngine loads when the first engine is made:
// linked into every program, libnode's tens of thousands of symbols cost each
// process about 25 ms of start-up before main, formulas or not.
#include <QtCore/QByteArray>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <cstddef>
#include <limits>

struct FormulaEngineOutput {
    enum class Kind {
        Done,     // the script answered: a drawing, perhaps with a TeX error
        Failed,   // the script broke down (`failure` says how)
        Stopped,  // broken off by interrupt()
    };
    Kind kind = Kind::Failed;
    QString failure;
    QByteArray svg;
    double width = std::numeric_limits<double>::quiet_NaN();
    double ascent = std::numeric_limits<double>::quiet_NaN();
    double descent = std::numeric_limits<double>::quiet_NaN();
    bool texError = false;
    QString errorId;
    QString errorMessage;
    QStringList errorArgs;
};

class FormulaEngineBackend {
public:
    virtual ~FormulaEngineBackend() = default;
    virtual FormulaEngineOutput typeset(const QString& tex, bool display) = 0;
    // Thread-safe.
    virtual void interrupt() = 0;
    // False when the script has no such switch or the call failed.
    virtual bool setFlatAttributes(bool flat) = 0;
};

// A formula whose script needs more than this is broken off and fails: left
// to the engine's own limit (gigabytes), it would end the whole process.
inline constexpr size_t kFormulaEngineHeapLimit = size_t(512) << 20;

// The module's one entry, found by this name: a new engine with `script`
// loaded and its heap held to `heapLimit` bytes, or null with why in `error`.
using MakeFormulaEngine = FormulaEngineBackend* (*)(const QString& script, size_t heapLimit, QString* error);
inline constexpr const char* kMakeFormulaEngineSymbol = "tessik_make_formula_engine";
