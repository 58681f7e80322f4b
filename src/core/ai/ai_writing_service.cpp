#include "core/ai/ai_writing_service.h"

AiWritingService& AiWritingService::instance() {
    static AiWritingService service;
    return service;
}
