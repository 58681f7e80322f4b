#include "core/history/note_history_service.h"

#include "utils/instance_slot.h"

using NoteHistorySlot = InstanceSlot<NoteHistoryService, NoteHistoryService*>;

NoteHistoryService* NoteHistoryService::current() { return NoteHistorySlot::current(); }

void NoteHistoryService::install(NoteHistoryService* service) { NoteHistorySlot::exchange(service); }

NoteHistoryService::~NoteHistoryService() {
    NoteHistorySlot::releaseIf(this);
}
