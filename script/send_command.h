// The send command: a message text to a chosen object, straight along its
// own path (no extra delivery to this card), or to the built-in commands.
#pragma once
#include <string>

class MessageObject;

void SendCommand();
// Reads an object reference with a script at the scanner after "to";
// null with the scanner unmoved when none is written there. The caller owns
// one reference to the answer (MessageObject::Release). Installed by the
// object model.
using SendTargetResolver = MessageObject* (*)();
void SetSendTargetResolver(SendTargetResolver resolver);
// The text's first word run as a built-in command only; false when the
// word is none.
bool RunBuiltinText(const std::string& text);
