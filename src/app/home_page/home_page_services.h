#pragma once
// The long-lived services the home page starts from the settings.
#include "core/app_settings/app_settings.h"

namespace home_page_services {

// The AI service on the settings' main and (with failover) backup provider,
// and the writing service's default translation language. Never throws: a
// failure is logged with its secrets masked.
void initAiService(const AppSettings& settings);

}  // namespace home_page_services
