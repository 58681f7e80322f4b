#include "core/actions/action_registry.h"
#include "core/actions/action_sets.h"

void registerChatActions(ActionRegistry& registry) {
    for (const ActionSet* set : {&searchActions(), &noteActions(), &editorActions(), &tagActions(), &navigateActions(),
                                 &aiActions(), &exportActions(), &styleActions(), &canvasActions(), &slidesActions(),
                                 &decorationActions()}) {
        registry.registerAll(*set);
    }
}
