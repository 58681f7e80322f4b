#pragma once
// One JavaScript engine (an isolate of node's V8) with the typesetting script
// loaded. Each worker of the typesetter's pool has its own; one thread at a
// time may use it. Making one takes a sixth of a second (the script is large).
#include "core/math/typeset_formula.h"

#include <cstddef>
#include <memory>

class FormulaEngineBackend;

class MathEngine {
public:
    // Loads the bundled script; throws AppError when it cannot.
    MathEngine();
    // Another script in its place, with its own heap limit (tests).
    MathEngine(const QString& script, size_t heapLimit);
    ~MathEngine();
    MathEngine(const MathEngine&) = delete;
    MathEngine& operator=(const MathEngine&) = delete;

    TypesetFormula typeset(const QString& tex, MathMode mode);

    // Breaks off a typeset running on another thread wherever the script is;
    // it then fails with `kTimeoutId` and the engine carries on. Thread-safe.
    void interrupt();

    // MathJax's original prototype chains for attributes instead of the flat
    // objects (only for checking that both give the same drawing); false
    // when the script did not take the switch.
    bool setFlatAttributes(bool flat);

    // The bundled script (a Qt resource).
    static QString script();

private:
    std::unique_ptr<FormulaEngineBackend> js_;
};
