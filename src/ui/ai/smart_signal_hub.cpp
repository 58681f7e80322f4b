#include "ui/ai/smart_signal_hub.h"

#include "services/signal_service/signal_service.h"

SmartSignalHubModel::SmartSignalHubModel(QObject* parent) : QObject(parent) {
    connect(&SignalService::instance(), &SignalService::delivered, this, &SmartSignalHubModel::changed);
}

QString SmartSignalHubModel::type() const { return SignalService::instance().typeName(); }

QString SmartSignalHubModel::message() const { return SignalService::instance().deliveredMessage(); }
