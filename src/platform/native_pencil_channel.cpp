#include "platform/native_pencil_channel.h"

#include <stdexcept>

std::shared_ptr<NativePencilChannel> NativePencilChannel::attach() { return nullptr; }

QCoro::Task<QByteArray> InMemoryNativePencilChannel::requestSave() {
    if (failSave) throw std::runtime_error("native view gone");
    co_return drawing;
}
