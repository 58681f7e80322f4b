#pragma once
// The application's 31 actions in their eleven sets, each a list built once
// on first use. A registry registers the sets it offers.
#include "core/actions/action_model.h"

const ActionSet& searchActions();
const ActionSet& noteActions();
const ActionSet& navigateActions();
const ActionSet& editorActions();
const ActionSet& aiActions();
const ActionSet& exportActions();
const ActionSet& tagActions();
const ActionSet& decorationActions();
const ActionSet& styleActions();
const ActionSet& canvasActions();
const ActionSet& slidesActions();

// The chat's registry: every set, in the order the chat registers them.
class ActionRegistry;
void registerChatActions(ActionRegistry& registry);
