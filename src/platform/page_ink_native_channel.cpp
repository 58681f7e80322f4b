#include "platform/page_ink_native_channel.h"

std::shared_ptr<PageInkNativeChannel> PageInkNativeChannel::attach() { return nullptr; }
