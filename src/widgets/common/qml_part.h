#pragma once
// A small QML part made by a C++ item as a child of its own, in the item's
// context, when it is first needed: a list of many such items makes none of
// the parts its rows seldom show. Each text is compiled once per engine.
#include <QtCore/QVariantMap>

class QQuickItem;

// Null when the item has no engine, and with a warning under `logTag` when
// the text makes no item. The initial values are set before completion, so
// the part lays itself out once. It stands under `under` (a child the item
// made itself, in no context of its own) or else under the item.
QQuickItem* makeQmlPart(QQuickItem* owner, const char* qml, const QVariantMap& initial, const char* logTag,
                        QQuickItem* under = nullptr);

class QObject;
class QQmlEngine;
class QUrl;

// A popup's view, from its file with `controller` as its "controller", made
// in the engine's own context (an item inside a view Qt makes a little at a
// time between frames left a popup made in its context waiting for that
// view) and laid over everything in `overlay`. Null, with a warning under
// `logTag`, when the file makes no item.
QQuickItem* makeOverlayView(QQmlEngine* engine, const QUrl& file, QObject* controller, QQuickItem* overlay,
                            const char* logTag);
