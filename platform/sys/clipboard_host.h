// The host's clipboard, for text: what the clipboard exchanges with other
// programs. The window system's backend answers for it (the SDL backend holds
// the host's clipboard text, the headless one keeps it in memory); tests put
// a fake in. Texts are UTF-8 with line feeds.
#pragma once
#include <string>

namespace win {

class ClipboardHost {
public:
    virtual ~ClipboardHost() = default;
    // The host's text now ("" when it holds none); false when the host can't tell.
    virtual bool GetText(std::string* utf8) = 0;
    virtual bool SetText(const std::string& utf8) = 0;
};

// The host in use; null keeps the clipboard to this program. Not owned.
void SetClipboardHost(ClipboardHost* host);
ClipboardHost* GetClipboardHost();

}  // namespace win
