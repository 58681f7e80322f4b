#pragma once
// Texts the windows show only for a moment (a snack bar's message). A driver
// that reads the windows from outside (the item map, app/item_map_writer.h)
// may look only after one has gone again; while one listens, each is handed
// to it as it is shown. Without a listener nothing is kept. UI thread only.
#include <QtCore/QString>

namespace passing_texts {

using Listener = void (*)(const QString& item, const QString& text);

inline Listener g_listener = nullptr;

inline void listen(Listener listener) { g_listener = listener; }

// `item` is the object name of the item that shows the text.
inline void shown(const QString& item, const QString& text) {
    if (g_listener && !text.isEmpty()) g_listener(item, text);
}

}  // namespace passing_texts
