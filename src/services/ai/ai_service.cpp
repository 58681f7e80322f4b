#include "services/ai/ai_service.h"

AiService& AiService::instance() {
    static AiService service;
    return service;
}
