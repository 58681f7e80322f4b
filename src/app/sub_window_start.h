#pragma once
// The start every sub-window's run shares: the configuration, then the main
// window's ticket on standard input and the line to it. Without the line
// there is no vault to reach and the window would outlive the app, so the
// run ends instead.
#include "app/launch_arguments.h"
#include "services/window_channel/local_window_channel.h"

class QQmlApplicationEngine;
class QQuickWindow;

#include <QtCore/QRect>
#include <QtCore/QVariantMap>

#include <memory>
#include <optional>

struct SubWindowStart {
    WindowTicket ticket;
    std::shared_ptr<WindowLink> link;
};

// None when there is no ticket or the main window cannot be reached (logged
// under `who`, e.g. "EditorWindow").
std::optional<SubWindowStart> startSubWindow(const SubWindowLaunch& launch, const char* who);

// Loads the window's QML (a "qrc:/qt/qml/Tessik/..." address) at the frame
// with its other initial properties; null when it did not load as a window.
QQuickWindow* loadSubWindow(QQmlApplicationEngine& engine, const QString& qml, QVariantMap properties,
                            const QRect& frame);
