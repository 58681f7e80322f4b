#pragma once
// A caller's own stream of export progress, for the progress dialog's
// showCustom (the slides' exports write their files themselves).
#include "export/export_service.h"

#include <QCoro/QCoroAsyncGenerator>

struct ExportProgressStream {
    QCoro::AsyncGenerator<ExportProgress> events;
};
