// Broadcasts <count> messages of type "loop" tagged with <tag> as fast as it
// can, on the bus under <support folder>: the other half of the test that
// two windows broadcasting at once lose nothing.
#include "core/window_manager/window_message_bus.h"
#include "utils/coro.h"

#include <QtCore/QCoreApplication>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList a = app.arguments();
    if (a.size() != 4) return 2;
    WindowMessageBus::Options options;
    options.supportDir = a[1];
    WindowMessageBus bus(options);
    const QString tag = a[2];
    const int count = a[3].toInt();
    int dropped = 0;
    for (int i = 0; i < count; ++i) {
        Json data = Json{{"p", json::toStd(tag)}, {"i", i}};
        if (!coro::waitFor(bus.broadcast(WindowMessage(QStringLiteral("loop"), data, 1)))) ++dropped;
    }
    return dropped == 0 ? 0 : 1;
}
