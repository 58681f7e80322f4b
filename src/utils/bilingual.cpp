#include "utils/bilingual.h"

#include <atomic>

namespace {
std::atomic<bool> g_chinese{false};
}

bool interfaceIsChinese() { return g_chinese.load(std::memory_order_relaxed); }
void setInterfaceChinese(bool chinese) { g_chinese.store(chinese, std::memory_order_relaxed); }

QString bilingual(const QString& en, const QString& zh) { return interfaceIsChinese() ? zh : en; }
