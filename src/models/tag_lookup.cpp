#include "models/tag_lookup.h"

namespace {
// Set and read on the UI thread only, like the note model that reads it.
TagLookup* g_current = nullptr;
}  // namespace

TagLookup* TagLookup::current() { return g_current; }

void TagLookup::setCurrent(TagLookup* lookup) { g_current = lookup; }
