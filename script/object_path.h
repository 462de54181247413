// The message path over the object model's own objects: stacks,
// backgrounds, cards and card components. Each live object the path uses
// has one entry (a MessageObject) while anything holds it; the entry holds
// the object. An entry's script is the object's script object (never made
// for the asking), its next step up is the object's parent object, and a
// card component's class scripts are those of its class and superclasses.
//
// Also this card, "me" and the target as objects, the senders the object
// model and the windows use, and the sender the object model is given.
#pragma once
#include <cstdint>
#include <string>

#include "runtime/korvin.h"
#include "script/message_path.h"

// The entry of an object, with one reference for the caller (give it back
// with MessageObject::Release, or adopt it: MessageRef::Adopt). Null for null.
MessageObject* PathObjectOf(ObjectHandle object);
// The same, held.
MessageRef PathRefOf(ObjectHandle object);
// The object an entry stands for, not retained; null for null and for
// entries that are no object of the model.
ObjectHandle ObjectOfPathEntry(const MessageObject* entry);
// How many entries exist now (each held by someone).
size_t CountPathEntries();

// ---- This card

// This card: the one set here, else the card of the current card view
// (through the source below), else null. Answered retained.
ObjectHandle GetThisCardObject();
// Holds the card as this card; null gives this card back to the card view.
void SetThisCardObject(ObjectHandle card);
// The card shown in the current card view, retained, or null.
using CardViewCardSource = ObjectHandle (*)();
void SetCardViewCardSource(CardViewCardSource source);
// The card shown in the current card view as a path entry, with one
// reference for the caller, or null (the message path's this card when none
// is set).
MessageObject* CardOfCardView();
// The stack of this card, retained, or null.
ObjectHandle GetCurrentStackObject();

// ---- Me and the target (each retained, or null)

// The object whose handler runs; null also while only a class script runs.
ObjectHandle GetMeObjectHandle();
// The class whose class script runs, or null.
ClassRecord* GetMeClassRecord();
// The target, else (while a message-box line runs) this card.
ObjectHandle GetTargetObject();
// The card that holds the target (walking up its owners), or null.
ObjectHandle GetTargetCardObject();
// 1 when the target is a stack, 2 a background, 0 otherwise.
int32_t ClassifyTarget();
// Marks the target for the collector (the application's reference marking).
void MarkTarget();

// ---- Sending (every send from outside a running script goes through these)

// The message text ("name parameters") along the object's whole path.
bool SendObjectMessageText(ObjectHandle object, const std::string& text, int16_t kind);
// Along the object's own path only: its script, class scripts and owners.
bool SendObjectOnlyMessage(ObjectHandle object, const std::string& text, int16_t kind);
// A message built from its name and a parameter text.
bool SendMessageToObject(ObjectHandle object, const std::string& name, const std::string& parameters,
                         int16_t kind);
bool SendObjectOnlyMessageText(ObjectHandle object, const std::string& name, const std::string& parameters,
                               int16_t kind);
// To the class scripts of the class and its superclasses.
bool SendClassMessage(ClassRecord* cls, const std::string& text, int16_t kind);
// To this card (nothing is sent when there is none).
bool SendToCardWindowObject(const std::string& text, int16_t kind);

// Puts the path in place: the object model's message sender, this card's
// source. The script engine's start-up and shutdown call these.
void InstallObjectPath();
void RemoveObjectPath();
