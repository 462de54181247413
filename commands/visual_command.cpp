/*
 * Parses one visual effect from the script and queues it, or raises an error.
 */
#include "commands/visual_command.h"

#include "graphics/visual_effects.h"
#include "script/command_table.h"
#include "script/scanner.h"
#include "script/script_errors.h"
#include "script/vocabulary.h"

void VisualCommand() {
    AcceptWord(kWordEffect);
    // A token that is not a word never reaches ReadVisualEffect.
    ObjectHandle effect = TheTokenState.tokenCode == kTokenWord ? ReadVisualEffect() : nullptr;
    if (effect == nullptr) RaiseScriptError(kErrEffectNameExpected);
    AddVisualEffect(effect);
}

void InstallVisualCommand() { InstallBuiltinCommandBody(kWordVisual, &VisualCommand); }
