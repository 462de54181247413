/*
 * Reads and changes the message box's text through a host table, which is the engine's own storage
 * until another is installed. Changes are made on the copy that the host hands out, and only a
 * successful result is given back. A script error therefore leaves the box as it was, and the copy
 * is freed here.
 */
#include "script/message_box.h"

#include "script/chunks.h"

namespace {

Handle OwnText = nullptr;

Handle OwnGetText() { return OwnText != nullptr ? DuplicateHandle(OwnText) : nullptr; }
void OwnSetText(Handle text) {
    FreeHandle(OwnText);
    OwnText = text;
}

const MessageBoxHost kOwnHost = {&OwnGetText, &OwnSetText};
const MessageBoxHost* Host = &kOwnHost;

}  // namespace

// Null brings back the engine's own storage, with whatever text it still holds.
void SetMessageBoxHost(const MessageBoxHost* host) { Host = host != nullptr ? host : &kOwnHost; }

void ResetMessageBoxText() {
    FreeHandle(OwnText);
    OwnText = nullptr;
}

int32_t GetMessageBoxContents(ScriptValue* value, ChunkList* chunks, bool release) {
    Handle text = Host->getText();
    Handle out = nullptr;
    int32_t error = ChunkGetData(TextChunkClass, text, nullptr, chunks, &out, nullptr);
    FreeHandle(text);
    if (error != 0) {
        FreeHandle(out);
        return error;
    }
    SetValueHandle(value, out, release);
    return 0;
}

int32_t PutIntoMessageBox(ScriptValue* value, ChunkList* chunks, int16_t preposition) {
    // A value that has no text form is put as empty text.
    if (!ValueToTextHandle(value)) SetValueHandle(value, AllocHandle(0), true);
    // Replacing the whole text needs no look at the old one, so the chunk code is bypassed.
    if (preposition == IntoPrepositionId() && CountChunkSpecs(chunks) == 0) {
        Handle text = GetValueHandle(value, true);
        Host->setText(text);
        return 0;
    }
    ChunkText source{value->kind == kValueText ? value->payload.text.handle : nullptr, nullptr};
    ChunkText destination{Host->getText(), nullptr};
    int32_t error = ChunkSetData(TextChunkClass, &source, chunks, preposition, &destination, nullptr);
    if (error != 0) {
        FreeHandle(destination.handle);
        return error;
    }
    Host->setText(destination.handle);
    return 0;
}

int32_t DeleteMessageBoxChunk(ChunkList* chunks, bool deleteAdjust) {
    Handle text = Host->getText();
    // An empty box reads as null; the chunk code gets a zero-length handle instead.
    if (text == nullptr) text = AllocHandle(0);
    int32_t error = ChunkDeleteData(TextChunkClass, chunks, text, nullptr, deleteAdjust, nullptr);
    if (error != 0) {
        FreeHandle(text);
        return error;
    }
    Host->setText(text);
    return 0;
}
