// The message box as a container: read whole or by chunks, put into,
// before or after it or a chunk of it, and chunks deleted from it. Chunks are
// always cut by TextChunk, whatever chunk class a value carries.
#pragma once
#include <cstdint>
#include "platform/util/handles.h"
#include "script/script_value.h"

struct ChunkList;

// The message window's text: `getText` answers a copy the caller owns (null
// for empty), `setText` takes over the handle. Until a window installs its
// own, the engine keeps the text itself.
struct MessageBoxHost {
    Handle (*getText)();
    void (*setText)(Handle text);
};
void SetMessageBoxHost(const MessageBoxHost* host);
// Empties the engine's own message-box text (at shutdown and in tests).
void ResetMessageBoxText();

// Each answers a script error id (0 on success).
int32_t GetMessageBoxContents(ScriptValue* value, ChunkList* chunks, bool release);
int32_t PutIntoMessageBox(ScriptValue* value, ChunkList* chunks, int16_t preposition);
int32_t DeleteMessageBoxChunk(ChunkList* chunks, bool deleteAdjust);
