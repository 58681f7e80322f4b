#include "services/ime_message_filter/ime_message_filter.h"

#include <QtCore/QCoreApplication>
#include <QtGui/QGuiApplication>
#include <QtGui/QInputMethod>
#include <QtGui/QInputMethodEvent>

#include <array>

namespace tessik::detail_ime_filter {

bool isInteger(const QVariant& v) {
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
        return true;
    default:
        return false;
    }
}

bool isText(const QVariant& v) { return v.typeId() == QMetaType::QString; }

const std::array<QString, 4>& offsetKeys() {
    static const std::array<QString, 4> keys{QStringLiteral("selectionBase"), QStringLiteral("selectionExtent"),
                                             QStringLiteral("composingBase"), QStringLiteral("composingExtent")};
    return keys;
}

bool clampOffsets(QVariantMap& map, qint64 length) {
    bool changed = false;
    for (const QString& key : offsetKeys()) {
        auto it = map.find(key);
        if (it == map.end() || !isInteger(*it)) continue;
        if (it->toLongLong() > length) {
            *it = QVariant::fromValue(static_cast<int>(length));
            changed = true;
        }
    }
    return changed;
}

QVariant queryOne(QObject* target, Qt::InputMethodQuery which) {
    QInputMethodQueryEvent q(which);
    target->event(&q);
    return q.value(which);
}

}  // namespace tessik::detail_ime_filter

namespace ime_filter {

bool clampSetEditingStateInPlace(QVariantMap& state) {
    namespace d = tessik::detail_ime_filter;
    const QVariant text = state.value(QStringLiteral("text"));
    if (!d::isText(text)) return false;
    return d::clampOffsets(state, text.toString().size());
}

bool clampDeltaJsonInPlace(QVariantMap& delta) {
    namespace d = tessik::detail_ime_filter;
    const QVariant oldText = delta.value(QStringLiteral("oldText"));
    if (!d::isText(oldText)) return false;
    const qint64 oldLength = oldText.toString().size();
    qint64 length = oldLength;
    const QString kStart = QStringLiteral("deltaStart"), kEnd = QStringLiteral("deltaEnd"),
                  kText = QStringLiteral("deltaText");
    if (delta.contains(kStart) && delta.contains(kEnd) && delta.contains(kText)) {
        const QVariant start = delta.value(kStart), end = delta.value(kEnd), text = delta.value(kText);
        if (!d::isInteger(start) || !d::isInteger(end) || !d::isText(text)) return false;
        const qint64 s = start.toLongLong(), e = end.toLongLong();
        // A delta that does not fit its own text goes on untouched.
        if (s < 0 || e < s || e > oldLength) return false;
        length = oldLength - (e - s) + text.toString().size();
    }
    if (length < 0) return false;
    return d::clampOffsets(delta, length);
}

bool isImeCorruptionError(const QString& errorText) {
    return errorText.contains(QLatin1String(kImeCorruptionText));
}

}  // namespace ime_filter

ImeCorruptionTick& ImeCorruptionTick::instance() {
    static ImeCorruptionTick tick;
    return tick;
}

void ImeCorruptionTick::raise() {
    ++value_;
    Q_EMIT changed(value_);
}

ImeMessageFilter* ImeMessageFilter::install() {
    static ImeMessageFilter* installed = nullptr;
    if (installed || !QCoreApplication::instance()) return installed;
    installed = new ImeMessageFilter(QCoreApplication::instance());
    QCoreApplication::instance()->installEventFilter(installed);
    return installed;
}

bool ImeMessageFilter::eventFilter(QObject* watched, QEvent* event) {
    if (busy_) return false;
    switch (event->type()) {
    case QEvent::InputMethodQuery:
        return filterQuery(watched, static_cast<QInputMethodQueryEvent*>(event));
    case QEvent::InputMethod:
        return filterInput(watched, static_cast<QInputMethodEvent*>(event));
    default:
        return false;
    }
}

bool ImeMessageFilter::clampQueryAnswer(QInputMethodQueryEvent& query, const QString& surroundingText) {
    QVariantMap state{{QStringLiteral("text"), surroundingText}};
    if (query.queries() & Qt::ImAnchorPosition) state.insert(QStringLiteral("selectionBase"), query.value(Qt::ImAnchorPosition));
    if (query.queries() & Qt::ImCursorPosition) state.insert(QStringLiteral("selectionExtent"), query.value(Qt::ImCursorPosition));
    if (!ime_filter::clampSetEditingStateInPlace(state)) return false;
    if (state.contains(QStringLiteral("selectionBase"))) query.setValue(Qt::ImAnchorPosition, state.value(QStringLiteral("selectionBase")));
    if (state.contains(QStringLiteral("selectionExtent"))) query.setValue(Qt::ImCursorPosition, state.value(QStringLiteral("selectionExtent")));
    return true;
}

bool ImeMessageFilter::filterQuery(QObject* target, QInputMethodQueryEvent* query) {
    if (!(query->queries() & (Qt::ImCursorPosition | Qt::ImAnchorPosition))) return false;
    busy_ = true;
    target->event(query);
    const QVariant text = (query->queries() & Qt::ImSurroundingText)
                              ? query->value(Qt::ImSurroundingText)
                              : tessik::detail_ime_filter::queryOne(target, Qt::ImSurroundingText);
    busy_ = false;
    if (tessik::detail_ime_filter::isText(text)) clampQueryAnswer(*query, text.toString());
    return true;
}

bool ImeMessageFilter::filterInput(QObject* target, QInputMethodEvent* input) {
    namespace d = tessik::detail_ime_filter;
    int selectionIndex = -1;
    const QList<QInputMethodEvent::Attribute> attributes = input->attributes();
    for (int i = 0; i < attributes.size(); ++i) {
        if (attributes[i].type == QInputMethodEvent::Selection) selectionIndex = i;
    }
    if (selectionIndex < 0) return false;

    busy_ = true;
    const QVariant text = d::queryOne(target, Qt::ImSurroundingText);
    const QVariant cursorV = d::queryOne(target, Qt::ImCursorPosition);
    const QVariant anchorV = d::queryOne(target, Qt::ImAnchorPosition);
    busy_ = false;
    if (!d::isText(text)) return false;
    const int cursor = cursorV.isValid() ? cursorV.toInt() : 0;
    const int anchor = anchorV.isValid() ? anchorV.toInt() : cursor;

    QVariantMap delta{{QStringLiteral("oldText"), text.toString()},
                      {QStringLiteral("deltaText"), input->commitString()}};
    if (input->replacementLength() != 0 || !input->commitString().isEmpty()) {
        int start = std::min(anchor, cursor), end = std::max(anchor, cursor);
        if (input->replacementLength() != 0 || start == end) {
            start = cursor + input->replacementStart();
            end = start + input->replacementLength();
        }
        delta.insert(QStringLiteral("deltaStart"), start);
        delta.insert(QStringLiteral("deltaEnd"), end);
    }
    const QInputMethodEvent::Attribute& sel = attributes[selectionIndex];
    delta.insert(QStringLiteral("selectionBase"), sel.start);
    delta.insert(QStringLiteral("selectionExtent"), sel.start + sel.length);
    if (!ime_filter::clampDeltaJsonInPlace(delta)) return false;

    QList<QInputMethodEvent::Attribute> clamped = attributes;
    const int base = delta.value(QStringLiteral("selectionBase")).toInt();
    const int extent = delta.value(QStringLiteral("selectionExtent")).toInt();
    clamped[selectionIndex] = QInputMethodEvent::Attribute(QInputMethodEvent::Selection, base, extent - base);
    QInputMethodEvent copy(input->preeditString(), clamped);
    copy.setCommitString(input->commitString(), input->replacementStart(), input->replacementLength());
    busy_ = true;
    target->event(&copy);
    busy_ = false;
    input->setAccepted(copy.isAccepted());
    return true;
}

ImePositionBridge::ImePositionBridge(QObject* parent) : QObject(parent) {}

ImePositionBridge* ImePositionBridge::install() {
    static ImePositionBridge* installed = nullptr;
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    if (installed || !app) return installed;
    installed = new ImePositionBridge(app);
    connect(app, &QGuiApplication::focusObjectChanged, installed, &ImePositionBridge::followFocus);
    installed->followFocus(app->focusObject());
    return installed;
}

QVariantMap ImePositionBridge::markedTextRect(const QRectF& caret) {
    return {{QStringLiteral("x"), caret.left()},
            {QStringLiteral("y"), caret.top()},
            {QStringLiteral("width"), caret.right() - caret.left()},
            {QStringLiteral("height"), caret.bottom() - caret.top()}};
}

void ImePositionBridge::setCaretRect(const QRectF& caret) {
    last_ = caret;
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        app->inputMethod()->update(Qt::ImCursorRectangle);
    }
}

void ImePositionBridge::followFocus(QObject* focus) {
    disconnect(caretConnection_);
    focus_ = focus;
    if (!focus) return;
    const int signal = focus->metaObject()->indexOfSignal("cursorRectangleChanged()");
    if (signal < 0) return;
    const int slot = metaObject()->indexOfMethod("caretMoved()");
    caretConnection_ = QMetaObject::connect(focus, signal, this, slot);
}

void ImePositionBridge::caretMoved() {
    if (!focus_) return;
    const QVariant rect = tessik::detail_ime_filter::queryOne(focus_, Qt::ImCursorRectangle);
    if (rect.isValid()) setCaretRect(rect.toRectF());
}
