#pragma once
// One JavaScript engine with the typesetting script loaded. It belongs to the
// thread that made it: each worker of the typesetter's pool has its own.
// Making one takes the better part of a second (the script is large).
#include "core/math/typeset_formula.h"

#include <memory>

class MathEngine {
public:
    // Loads the script; throws AppError when it cannot.
    MathEngine();
    ~MathEngine();
    MathEngine(const MathEngine&) = delete;
    MathEngine& operator=(const MathEngine&) = delete;

    TypesetFormula typeset(const QString& tex, MathMode mode);

    // Breaks off a typeset running on another thread at the script's next
    // check (a few milliseconds); it then fails with `kTimeoutId`. Thread-safe.
    void interrupt();

    // MathJax's original prototype chains for attributes instead of the flat
    // objects (only for checking that both give the same drawing).
    void setFlatAttributes(bool flat);

    // The bundled script (a Qt resource).
    static QString script();

private:
    struct Js;
    std::unique_ptr<Js> js_;
};
