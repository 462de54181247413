/*
 * Holds one clipboard for the process, as an ordered list of formats with their handles, and keeps
 * its text in step with a host clipboard. A writer opens it, empties it to become the owner, sets
 * data and closes it; closing after a change sends the text to the host. Opening, counting or
 * asking for a format first takes in text that changed on the host. A null handle is a promise,
 * which the owner window is asked to fulfil when the data is read. The state is shared by all
 * calls without locking, so they belong on one thread.
 */
#include "platform/sys/clipboard.h"

#include <cstring>
#include <vector>

#include "platform/sys/clipboard_host.h"
#include "platform/sys/sys_constants.h"
#include "platform/util/case_tables.h"
#include "platform/util/charset.h"

namespace win {
namespace {

// The list owns its handles and frees them when it is emptied or an entry is replaced.
struct FormatEntry {
    UINT format;
    Handle data;   // null: promised by the owner
};

struct ClipboardState {
    bool open = false;
    HWND openedBy = nullptr;
    HWND owner = nullptr;
    bool changed = false;   // set since the clipboard was opened
    std::vector<FormatEntry> formats;
    // While this is set, SetClipboardData takes that one format even if the clipboard is closed.
    UINT rendering = 0;            // the format the owner is rendering now
    bool renderingAll = false;
    std::string hostTextSeen;      // the host text as we last knew it
    bool hostTextKnown = false;
};

ClipboardState state;
ClipboardWindowLink windowLink{};
ClipboardHost* host = nullptr;
std::vector<std::string> registeredNames;   // format kFirstRegisteredFormat + index

// The pointer goes into the vector, so adding or removing formats makes it invalid.
FormatEntry* FindFormat(UINT format) {
    for (FormatEntry& e : state.formats) {
        if (e.format == format) return &e;
    }
    return nullptr;
}

bool OwnerExists() {
    return state.owner != nullptr && windowLink.isWindow != nullptr && windowLink.isWindow(state.owner);
}

void FreeContents() {
    for (FormatEntry& e : state.formats) FreeHandle(e.data);
    state.formats.clear();
}

// Empties the clipboard on behalf of a new owner, telling the old one.
void TakeOwnership(HWND newOwner) {
    // The list and the owner are already updated when the old owner is told, so its handler sees
    // the new state.
    HWND old = state.owner;
    FreeContents();
    state.owner = newOwner;
    if (old != nullptr && windowLink.destroyClipboard != nullptr && windowLink.isWindow != nullptr &&
        windowLink.isWindow(old)) {
        windowLink.destroyClipboard(old);
    }
    // Emptying alone counts as a change, so closing then clears the host's text as well.
    state.changed = true;
}

Handle NewTextHandle(const std::string& bytes) {
    Handle h = AllocHandle(uint32_t(bytes.size()));
    if (h != nullptr && !bytes.empty()) std::memcpy(HandleData(h), bytes.data(), bytes.size());
    return h;
}

// Another program changed the host's text: it now owns the clipboard, and
// our contents give way to its text.
void ImportHostText() {
    // The contents must not change under a caller who has the clipboard open.
    if (host == nullptr || state.open) return;
    std::string text;
    if (!host->GetText(&text)) return;
    // Text we exported ourselves is remembered as seen, so it does not come back as another
    // program's and wipe our other formats.
    if (state.hostTextKnown && text == state.hostTextSeen) return;
    bool first = !state.hostTextKnown;
    state.hostTextSeen = text;
    state.hostTextKnown = true;
    // At the first look there is nothing of ours to replace unless the host holds text.
    if (first && text.empty()) return;
    HWND old = state.owner;
    FreeContents();
    state.owner = nullptr;
    if (old != nullptr && windowLink.destroyClipboard != nullptr && windowLink.isWindow != nullptr &&
        windowLink.isWindow(old)) {
        windowLink.destroyClipboard(old);
    }
    if (!text.empty()) {
        // CF_TEXT gets converted bytes with CR LF and a closing zero; the UTF-8 format keeps the
        // host's bytes as they are.
        Handle h = NewTextHandle(HostTextToClipboard(text));
        if (h != nullptr) state.formats.push_back({CF_TEXT, h});
        Handle utf8 = NewTextHandle(text);
        if (utf8 != nullptr) state.formats.push_back({Utf8TextFormat(), utf8});
    }
}

Handle Render(FormatEntry* entry) {
    if (entry->data != nullptr || !OwnerExists() || windowLink.renderFormat == nullptr) return entry->data;
    // The format is copied out first because the callback can change the list and leave entry
    // dangling.
    UINT format = entry->format;
    // An owner may read another promised format while rendering, so the outer value is restored
    // afterwards.
    UINT outer = state.rendering;
    state.rendering = format;
    windowLink.renderFormat(state.owner, format);
    state.rendering = outer;
    FormatEntry* after = FindFormat(format);   // the owner may have changed the list
    return after == nullptr ? nullptr : after->data;
}

void ExportHostText() {
    if (host == nullptr) return;
    std::string text;
    // UTF-8 is preferred because the CF_TEXT path goes through Mac Roman, which cannot hold every
    // character.
    if (FormatEntry* utf8 = FindFormat(Utf8TextFormat())) {
        if (Handle h = Render(utf8)) {
            const char* bytes = static_cast<const char*>(HandleData(h));
            // The block need not end in a zero, so its size bounds the search.
            if (GetHandleSize(h) > 0) text.assign(bytes, strnlen(bytes, GetHandleSize(h)));
        }
    } else if (FormatEntry* entry = FindFormat(CF_TEXT)) {
        if (Handle h = Render(entry)) text = ClipboardTextToHost(HandleData(h), GetHandleSize(h));
    }
    // Without text of ours the host is cleared, so that no other program
    // pastes an older text as if it were what we copied.
    if (!host->SetText(text)) return;
    // The host may store the text in a changed form. What it answers now is remembered, or the
    // next look would take our own text for a foreign one.
    std::string now;
    state.hostTextSeen = host->GetText(&now) ? now : text;
    state.hostTextKnown = true;
}

bool SameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        // The cast keeps bytes above 127 from becoming negative indexes.
        if (LowerCaseTable[uint8_t(a[i])] != LowerCaseTable[uint8_t(b[i])]) return false;
    }
    return true;
}

}  // namespace

BOOL OpenClipboard(HWND owner) {
    if (state.open) return 0;
    // This must come before open is set, since the import does nothing while the clipboard is
    // open.
    ImportHostText();
    state.open = true;
    state.openedBy = owner;
    state.changed = false;
    return 1;
}

BOOL CloseClipboard() {
    if (!state.open) return 0;
    state.open = false;
    state.openedBy = nullptr;
    // Only a changed clipboard is exported, so a reader does not overwrite the host. Rendering can
    // happen here with the clipboard already closed, which SetClipboardData allows for the
    // requested format.
    if (state.changed) ExportHostText();
    state.changed = false;
    return 1;
}

BOOL EmptyClipboard() {
    if (!state.open) return 0;
    // The new owner is the window given to OpenClipboard. If that was null there is no owner, and
    // promises cannot be fulfilled.
    TakeOwnership(state.openedBy);
    return 1;
}

Handle SetClipboardData(UINT format, Handle data) {
    bool rendering = state.renderingAll || (state.rendering != 0 && state.rendering == format);
    if (format == 0 || (!state.open && !rendering)) return nullptr;
    if (FormatEntry* entry = FindFormat(format)) {
        // Setting the same handle again must not free it while it stays in the list.
        if (entry->data != data) FreeHandle(entry->data);
        entry->data = data;
    } else {
        // Null data is stored as a promise. New formats go to the end, which is the order
        // EnumClipboardFormats reports.
        state.formats.push_back({format, data});
    }
    state.changed = state.changed || state.open;
    return data;
}

Handle GetClipboardData(UINT format) {
    if (!state.open) return nullptr;
    FormatEntry* entry = FindFormat(format);
    // The handle stays the clipboard's own; emptying the clipboard frees it.
    return entry == nullptr ? nullptr : Render(entry);
}

BOOL IsClipboardFormatAvailable(UINT format) {
    ImportHostText();
    // A promised format counts as available, and asking does not make the owner render it.
    return FindFormat(format) != nullptr ? 1 : 0;
}

// Starting with 0, the caller passes back each answer to get the next. The last format and an
// unknown one both answer 0.
UINT EnumClipboardFormats(UINT format) {
    if (!state.open) return 0;
    if (format == 0) return state.formats.empty() ? 0 : state.formats.front().format;
    for (size_t i = 0; i + 1 < state.formats.size(); ++i) {
        if (state.formats[i].format == format) return state.formats[i + 1].format;
    }
    return 0;
}

int CountClipboardFormats() {
    ImportHostText();
    return int(state.formats.size());
}

UINT RegisterClipboardFormat(const char* name) {
    if (name == nullptr || name[0] == '\0') return 0;
    for (size_t i = 0; i < registeredNames.size(); ++i) {
        if (SameName(registeredNames[i], name)) return UINT(kFirstRegisteredFormat + i);
    }
    // The sum is the number the new name would get. Names are never removed, so a number keeps its
    // meaning.
    if (kFirstRegisteredFormat + registeredNames.size() > kLastRegisteredFormat) return 0;
    registeredNames.emplace_back(name);
    return UINT(kFirstRegisteredFormat + registeredNames.size() - 1);
}

int GetClipboardFormatName(UINT format, char* buffer, int size) {
    if (buffer == nullptr || size <= 0) return 0;
    buffer[0] = '\0';
    // The first test keeps the unsigned subtraction from wrapping.
    if (format < kFirstRegisteredFormat || format - kFirstRegisteredFormat >= registeredNames.size()) return 0;
    const std::string& name = registeredNames[format - kFirstRegisteredFormat];
    // One byte is kept for the zero: with a size of 4, "UTF8_STRING" is cut to "UTF" and the
    // answer is 3.
    size_t n = name.size() < size_t(size - 1) ? name.size() : size_t(size - 1);
    std::memcpy(buffer, name.data(), n);
    buffer[n] = '\0';
    return int(n);
}

UINT Utf8TextFormat() {
    // The number is fetched once and kept, which holds because ResetClipboard leaves the
    // registered names alone.
    static const UINT format = RegisterClipboardFormat("UTF8_STRING");
    return format;
}

HWND GetClipboardOwner() { return state.owner; }

HWND GetOpenClipboardWindow() { return state.open ? state.openedBy : nullptr; }

void SetClipboardWindowLink(const ClipboardWindowLink& link) { windowLink = link; }

void ClipboardWindowDestroyed(HWND window) {
    if (window == nullptr) return;
    if (state.owner == window) {
        bool promised = false;
        for (const FormatEntry& e : state.formats) promised = promised || e.data == nullptr;
        if (promised && windowLink.renderAllFormats != nullptr) {
            bool outer = state.renderingAll;
            // The owner may now set any format without opening the clipboard.
            state.renderingAll = true;
            windowLink.renderAllFormats(window);
            state.renderingAll = outer;
        }
        // Promises nobody can keep any more are dropped.
        std::erase_if(state.formats, [](const FormatEntry& e) { return e.data == nullptr; });
        state.owner = nullptr;
    }
    // Closing comes last, so the export sees what the owner has just rendered.
    if (state.open && state.openedBy == window) CloseClipboard();
}

void ResetClipboard() {
    FreeContents();
    // The window link, the host and the registered names survive, but the host's text counts as
    // unseen again.
    state = ClipboardState{};
}

std::string ClipboardTextToHost(const void* bytes, uint32_t size) {
    const char* text = static_cast<const char*>(bytes);
    size_t length = text == nullptr ? 0 : strnlen(text, size);
    std::string lineFeeds;
    lineFeeds.reserve(length);
    for (size_t i = 0; i < length; ++i) {
        // CR LF and a lone CR both become one LF, and a lone LF passes through.
        if (text[i] == '\r') {
            lineFeeds += '\n';
            if (i + 1 < length && text[i + 1] == '\n') ++i;
        } else {
            lineFeeds += text[i];
        }
    }
    return MacRomanToUtf8(lineFeeds);
}

std::string HostTextToClipboard(const std::string& utf8) {
    std::string system = Utf8ToMacRoman(utf8);
    std::string out;
    out.reserve(system.size() + 8);
    for (size_t i = 0; i < system.size(); ++i) {
        char c = system[i];
        if (c == '\0') break;   // a zero would end the text early for every reader
        if (c == '\r' || c == '\n') {
            out += "\r\n";
            if (c == '\r' && i + 1 < system.size() && system[i + 1] == '\n') ++i;
        } else {
            out += c;
        }
    }
    // The zero is part of the string, so the handle's size counts it: "a", LF, "b" becomes five
    // bytes.
    out += '\0';
    return out;
}

void SetClipboardHost(ClipboardHost* newHost) {
    host = newHost;
    // Text remembered from the previous host says nothing about the new one, so the next look is a
    // first look again.
    state.hostTextKnown = false;
    state.hostTextSeen.clear();
}

ClipboardHost* GetClipboardHost() { return host; }

}  // namespace win
