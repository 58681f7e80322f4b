// The formula engine's module: node's V8 (Debian's libnode) running the
// typesetting script. Only Qt and libnode are linked here; MathEngine loads it.
#include "core/math/formula_engine_backend.h"
#include "core/math/css_font_families.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QFile>
#include <QtCore/QHash>
#include <QtGui/QFont>
#include <QtGui/QFontMetricsF>
#include <QtGui/QGuiApplication>

#include <libplatform/libplatform.h>
#include <v8.h>

#include <cmath>
#include <memory>

namespace tessik::detail_math_engine {

constexpr int kMeasureSize = 1000;
// Background threads of the engine's garbage collector and compiler, shared by
// every engine of the process.
constexpr int kPlatformThreads = 2;

// The engine's process-wide set-up, done once and kept to the end: engines
// may still be disposed of while the process exits.
v8::Platform* platform() {
    static v8::Platform* const shared = [] {
        v8::V8::InitializeICU();
        v8::Platform* p = v8::platform::NewDefaultPlatform(kPlatformThreads).release();
        v8::V8::InitializePlatform(p);
        v8::V8::Initialize();
        return p;
    }();
    return shared;
}

v8::Local<v8::String> toJs(v8::Isolate* isolate, const QString& s) {
    return v8::String::NewFromTwoByte(isolate, reinterpret_cast<const uint16_t*>(s.utf16()), v8::NewStringType::kNormal,
                                      int(s.size()))
        .ToLocalChecked();
}

v8::Local<v8::String> toJs(v8::Isolate* isolate, const char* latin1) {
    return v8::String::NewFromOneByte(isolate, reinterpret_cast<const uint8_t*>(latin1)).ToLocalChecked();
}

QString toQString(v8::Isolate* isolate, v8::Local<v8::Value> value) {
    v8::Local<v8::String> s;
    if (!value->ToString(isolate->GetCurrentContext()).ToLocal(&s)) return {};
    QString out(s->Length(), Qt::Uninitialized);
    s->Write(isolate, reinterpret_cast<uint16_t*>(out.data()), 0, int(out.size()), v8::String::NO_NULL_TERMINATION);
    return out;
}

QByteArray toUtf8(v8::Isolate* isolate, v8::Local<v8::Value> value) {
    if (!value->IsString()) return {};
    const v8::Local<v8::String> s = value.As<v8::String>();
    QByteArray out(s->Utf8Length(isolate), Qt::Uninitialized);
    s->WriteUtf8(isolate, out.data(), int(out.size()), nullptr,
                 v8::String::NO_NULL_TERMINATION | v8::String::REPLACE_INVALID_UTF8);
    return out;
}

// A property of a result object; undefined when it is missing or cannot be read.
v8::Local<v8::Value> property(v8::Isolate* isolate, v8::Local<v8::Object> object, const char* name) {
    v8::Local<v8::Value> value;
    if (!object->Get(isolate->GetCurrentContext(), toJs(isolate, name)).ToLocal(&value)) return v8::Undefined(isolate);
    return value;
}

double number(v8::Local<v8::Value> value) { return value->IsNumber() ? value.As<v8::Number>()->Value() : std::nan(""); }

}  // namespace tessik::detail_math_engine

// Widths of text in fonts the maths fonts lack (Chinese, accented letters),
// asked for by the script. Measured with Qt so that they match what Qt's SVG
// renderer draws; the script estimates them where there is no GUI application.
class MathTextMeasure {
public:
    MathTextMeasure() : fontsUsable_(qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr) {}

    // Advance of `text` at a 1000 px font of that CSS family and style; -1
    // when fonts cannot be used here.
    double width(const QString& text, const QString& family, bool italic, bool bold);

    // The script's `TessikText.width(text, family, italic, bold)`.
    static void call(const v8::FunctionCallbackInfo<v8::Value>& info);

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
        font.setFamilies(cssFontFamilies(family));
        font.setPixelSize(kMeasureSize);
        font.setItalic(italic);
        font.setBold(bold);
        it = metrics_.insert(key, std::make_shared<QFontMetricsF>(font));
    }
    return (*it)->horizontalAdvance(text);
}

void MathTextMeasure::call(const v8::FunctionCallbackInfo<v8::Value>& info) {
    using namespace tessik::detail_math_engine;
    v8::Isolate* isolate = info.GetIsolate();
    auto* self = static_cast<MathTextMeasure*>(info.Data().As<v8::External>()->Value());
    const double w = self->width(toQString(isolate, info[0]), toQString(isolate, info[1]), info[2]->BooleanValue(isolate),
                                 info[3]->BooleanValue(isolate));
    info.GetReturnValue().Set(w);
}

namespace {

QString exceptionText(v8::Isolate* isolate, const v8::TryCatch& caught) {
    if (!caught.HasCaught()) return QStringLiteral("unknown error");
    QString text = tessik::detail_math_engine::toQString(isolate, caught.Exception());
    const v8::Local<v8::Message> message = caught.Message();
    if (!message.IsEmpty()) {
        const int line = message->GetLineNumber(isolate->GetCurrentContext()).FromMaybe(0);
        if (line > 0) text += QStringLiteral(" (line %1)").arg(line);
    }
    return text;
}

class V8FormulaEngine final : public FormulaEngineBackend {
public:
    explicit V8FormulaEngine(size_t heapLimit) {
        tessik::detail_math_engine::platform();
        v8::Isolate::CreateParams params;
        params.array_buffer_allocator = allocator_.get();
        params.constraints.set_max_old_generation_size_in_bytes(heapLimit);
        isolate_ = v8::Isolate::New(params);
        isolate_->AddNearHeapLimitCallback(&V8FormulaEngine::nearHeapLimit, this);
    }

    ~V8FormulaEngine() override {
        {
            v8::Locker locker(isolate_);
            v8::Isolate::Scope scope(isolate_);
            typeset_.Reset();
            module_.Reset();
            context_.Reset();
        }
        isolate_->Dispose();
        v8::platform::NotifyIsolateShutdown(tessik::detail_math_engine::platform(), isolate_);
    }

    // Loads the script; false with why in `error` when it cannot.
    bool load(const QString& source, QString* error);

    FormulaEngineOutput typeset(const QString& tex, bool display) override;

    void interrupt() override {
        // Safe from any thread, without the isolate's lock.
        isolate_->TerminateExecution();
    }

    bool setFlatAttributes(bool flat) override;

private:
    // Called by the garbage collector when the heap is nearly full. At the
    // limit the engine would abort the process; instead the formula is broken
    // off, with a little room to unwind in, and the limit is put back after.
    static size_t nearHeapLimit(void* data, size_t current, size_t initial) {
        auto* self = static_cast<V8FormulaEngine*>(data);
        self->heapExhausted_ = true;
        self->isolate_->TerminateExecution();
        if (self->initialHeapLimit_ == 0) self->initialHeapLimit_ = initial;
        return current + kUnwindRoom;
    }

    // After a break-off for memory: the old limit back, the garbage freed.
    void recoverFromHeapLimit() {
        isolate_->RemoveNearHeapLimitCallback(&V8FormulaEngine::nearHeapLimit, initialHeapLimit_);
        isolate_->LowMemoryNotification();
        isolate_->AddNearHeapLimitCallback(&V8FormulaEngine::nearHeapLimit, this);
        heapExhausted_ = false;
        initialHeapLimit_ = 0;
    }

    static constexpr size_t kUnwindRoom = size_t(64) << 20;

    // Every use takes the isolate's lock: an engine may be made on one thread
    // and used on another, never by two at once.
    struct Scope {
        explicit Scope(V8FormulaEngine& e)
            : locker(e.isolate_), isolate(e.isolate_), handles(e.isolate_), context(e.context_.Get(e.isolate_)),
              contextScope(context) {}
        v8::Locker locker;
        v8::Isolate::Scope isolate;
        v8::HandleScope handles;
        v8::Local<v8::Context> context;
        v8::Context::Scope contextScope;
    };

    // Runs the tasks the engine left for its own thread (the garbage
    // collector's finishing steps); never waits.
    void runPendingTasks() {
        while (v8::platform::PumpMessageLoop(tessik::detail_math_engine::platform(), isolate_)) {
        }
    }

    std::unique_ptr<v8::ArrayBuffer::Allocator> allocator_{v8::ArrayBuffer::Allocator::NewDefaultAllocator()};
    v8::Isolate* isolate_ = nullptr;
    v8::Global<v8::Context> context_;
    v8::Global<v8::Object> module_;
    v8::Global<v8::Function> typeset_;
    MathTextMeasure measure_;
    // Set on the engine's own thread, inside a collection.
    bool heapExhausted_ = false;
    size_t initialHeapLimit_ = 0;
};

bool V8FormulaEngine::load(const QString& source, QString* error) {
    using namespace tessik::detail_math_engine;
    v8::Isolate* isolate = isolate_;
    v8::Locker locker(isolate);
    v8::Isolate::Scope isolateScope(isolate);
    v8::HandleScope handles(isolate);
    const v8::Local<v8::Context> context = v8::Context::New(isolate);
    context_.Reset(isolate, context);
    v8::Context::Scope contextScope(context);

    const v8::Local<v8::Object> measure = v8::Object::New(isolate);
    const v8::Local<v8::Function> width =
        v8::Function::New(context, &MathTextMeasure::call, v8::External::New(isolate, &measure_)).ToLocalChecked();
    measure->Set(context, toJs(isolate, "width"), width).Check();
    context->Global()->Set(context, toJs(isolate, "TessikText"), measure).Check();

    v8::TryCatch caught(isolate);
    v8::ScriptOrigin origin(isolate, toJs(isolate, "typesetter.js"));
    v8::Local<v8::Script> compiled;
    if (!v8::Script::Compile(context, toJs(isolate, source), &origin).ToLocal(&compiled) || compiled->Run(context).IsEmpty()) {
        *error = exceptionText(isolate, caught);
        return false;
    }
    v8::Local<v8::Value> module;
    v8::Local<v8::Value> typeset;
    if (!context->Global()->Get(context, toJs(isolate, "TessikMath")).ToLocal(&module) || !module->IsObject() ||
        !module.As<v8::Object>()->Get(context, toJs(isolate, "typeset")).ToLocal(&typeset) || !typeset->IsFunction()) {
        *error = QStringLiteral("its script is incomplete.");
        return false;
    }
    module_.Reset(isolate, module.As<v8::Object>());
    typeset_.Reset(isolate, typeset.As<v8::Function>());
    runPendingTasks();
    return true;
}

bool V8FormulaEngine::setFlatAttributes(bool flat) {
    using namespace tessik::detail_math_engine;
    Scope scope(*this);
    const v8::Local<v8::Value> set = property(isolate_, module_.Get(isolate_), "setFlatAttributes");
    if (!set->IsFunction()) return false;
    v8::TryCatch caught(isolate_);
    v8::Local<v8::Value> args[] = {v8::Boolean::New(isolate_, flat)};
    return !set.As<v8::Function>()->Call(scope.context, module_.Get(isolate_), 1, args).IsEmpty();
}

FormulaEngineOutput V8FormulaEngine::typeset(const QString& tex, bool display) {
    using namespace tessik::detail_math_engine;
    Scope scope(*this);
    v8::Isolate* isolate = isolate_;
    FormulaEngineOutput f;
    // A break-off meant for the previous formula must not stop this one.
    isolate->CancelTerminateExecution();
    if (heapExhausted_) recoverFromHeapLimit();

    // The formula goes in as data, never as script text.
    v8::Local<v8::Value> args[] = {toJs(isolate, tex), v8::Boolean::New(isolate, display)};
    v8::TryCatch caught(isolate);
    v8::Local<v8::Value> returned;
    const bool finished = typeset_.Get(isolate)->Call(scope.context, module_.Get(isolate), 2, args).ToLocal(&returned);
    if (caught.HasTerminated() || isolate->IsExecutionTerminating()) {
        isolate->CancelTerminateExecution();
        if (heapExhausted_) {
            recoverFromHeapLimit();
            f.failure = QStringLiteral("the formula needs more memory than a formula may use");
            return f;
        }
        f.kind = FormulaEngineOutput::Kind::Stopped;
        return f;
    }
    runPendingTasks();
    if (!finished) {
        f.failure = exceptionText(isolate, caught);
        return f;
    }
    if (!returned->IsObject()) {
        f.failure = QStringLiteral("no result");
        return f;
    }
    const v8::Local<v8::Object> out = returned.As<v8::Object>();
    const v8::Local<v8::Value> failure = property(isolate, out, "failure");
    if (!failure->IsUndefined()) {
        f.failure = toQString(isolate, failure);
        return f;
    }
    f.kind = FormulaEngineOutput::Kind::Done;
    f.svg = toUtf8(isolate, property(isolate, out, "svg"));
    f.width = number(property(isolate, out, "width"));
    f.ascent = number(property(isolate, out, "ascent"));
    f.descent = number(property(isolate, out, "descent"));
    const v8::Local<v8::Value> errorId = property(isolate, out, "errorId");
    if (errorId->IsUndefined()) return f;
    f.texError = true;
    f.errorId = toQString(isolate, errorId);
    f.errorMessage = toQString(isolate, property(isolate, out, "errorMessage"));
    const v8::Local<v8::Value> errorArgs = property(isolate, out, "errorArgs");
    if (errorArgs->IsArray()) {
        const v8::Local<v8::Array> list = errorArgs.As<v8::Array>();
        for (uint32_t i = 0; i < list->Length(); ++i) {
            v8::Local<v8::Value> item;
            f.errorArgs << (list->Get(scope.context, i).ToLocal(&item) ? toQString(isolate, item) : QString());
        }
    }
    return f;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) FormulaEngineBackend* tessik_make_formula_engine(const QString& script,
                                                                                                  size_t heapLimit,
                                                                                                  QString* error) {
    auto engine = std::make_unique<V8FormulaEngine>(heapLimit);
    if (!engine->load(script, error)) return nullptr;
    return engine.release();
}
