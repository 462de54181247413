// The SDL backend: the screen surface shown in one host window, host mouse,
// keyboard, text, drops, focus and the clipboard forwarded.
#include <SDL.h>
#include <string>
#include <unordered_map>
#include "platform/gfx/text_cp1252.h"
#include "platform/win/window_internal.h"

namespace win {
namespace {

// Turns an SDL key code into a Windows virtual key, 0 for a key without a counterpart. The ranges
// work because both sides number these keys in a row. The keypad's 0 needs its own case, since SDL
// places it after 9 while Windows places it before 1.
int VkOf(SDL_Keycode k) {
    if (k >= SDLK_a && k <= SDLK_z) return 'A' + int(k - SDLK_a);
    if (k >= SDLK_0 && k <= SDLK_9) return '0' + int(k - SDLK_0);
    if (k >= SDLK_F1 && k <= SDLK_F12) return VK_F1 + int(k - SDLK_F1);
    if (k >= SDLK_F13 && k <= SDLK_F15) return VK_F13 + int(k - SDLK_F13);
    if (k >= SDLK_KP_1 && k <= SDLK_KP_9) return VK_NUMPAD0 + 1 + int(k - SDLK_KP_1);
    switch (k) {
    case SDLK_KP_0: return VK_NUMPAD0;
    case SDLK_BACKSPACE: return VK_BACK;
    case SDLK_TAB: return VK_TAB;
    case SDLK_RETURN: return VK_RETURN;
    case SDLK_KP_ENTER: return VK_RETURN;
    case SDLK_ESCAPE: return VK_ESCAPE;
    case SDLK_SPACE: return VK_SPACE;
    case SDLK_PAGEUP: return VK_PRIOR;
    case SDLK_PAGEDOWN: return VK_NEXT;
    case SDLK_END: return VK_END;
    case SDLK_HOME: return VK_HOME;
    case SDLK_LEFT: return VK_LEFT;
    case SDLK_UP: return VK_UP;
    case SDLK_RIGHT: return VK_RIGHT;
    case SDLK_DOWN: return VK_DOWN;
    case SDLK_INSERT: return VK_INSERT;
    case SDLK_DELETE: return VK_DELETE;
    case SDLK_HELP: return VK_HELP;
    case SDLK_LSHIFT: case SDLK_RSHIFT: return VK_SHIFT;
    case SDLK_LCTRL: case SDLK_RCTRL: return VK_CONTROL;
    case SDLK_LALT: case SDLK_RALT: return VK_MENU;
    case SDLK_PAUSE: return VK_PAUSE;
    case SDLK_CAPSLOCK: return VK_CAPITAL;
    case SDLK_NUMLOCKCLEAR: return VK_NUMLOCK;
    case SDLK_SCROLLLOCK: return VK_SCROLL;
    case SDLK_PRINTSCREEN: return VK_SNAPSHOT;
    case SDLK_KP_MULTIPLY: return VK_MULTIPLY;
    case SDLK_KP_PLUS: return VK_ADD;
    case SDLK_KP_MINUS: return VK_SUBTRACT;
    case SDLK_KP_PERIOD: return VK_DECIMAL;
    case SDLK_KP_DIVIDE: return VK_DIVIDE;
    case SDLK_SEMICOLON: return VK_OEM_1;
    case SDLK_EQUALS: return VK_OEM_PLUS;
    case SDLK_COMMA: return VK_OEM_COMMA;
    case SDLK_MINUS: return VK_OEM_MINUS;
    case SDLK_PERIOD: return VK_OEM_PERIOD;
    case SDLK_SLASH: return VK_OEM_2;
    case SDLK_BACKQUOTE: return VK_OEM_3;
    case SDLK_LEFTBRACKET: return VK_OEM_4;
    case SDLK_BACKSLASH: return VK_OEM_5;
    case SDLK_RIGHTBRACKET: return VK_OEM_6;
    case SDLK_QUOTE: return VK_OEM_7;
    default: return 0;
    }
}

// Keys whose character SDL reports as text input.
bool MakesText(int vk) {
    // The answer goes to QueueKey as textSeparate, which keeps a character from being entered
    // twice, once by the key and once by the text event. Return, Tab, Backspace and Escape are not
    // in the list, as SDL sends no text for them. The ranges run over virtual key numbers, so
    // VK_OEM_1 to VK_OEM_3 also takes in plus, comma, minus, period and slash.
    return (vk >= 'A' && vk <= 'Z') || (vk >= '0' && vk <= '9') || vk == VK_SPACE ||
           (vk >= VK_NUMPAD0 && vk <= VK_DIVIDE && vk != VK_SEPARATOR) || (vk >= VK_OEM_1 && vk <= VK_OEM_3) ||
           (vk >= VK_OEM_4 && vk <= VK_OEM_7);
}

// UTF-8 to the Windows character set (code page 1252); characters it has
// no place for are dropped.
std::string ToWindows(const char* utf8) {
    std::string out;
    const auto* p = reinterpret_cast<const unsigned char*>(utf8);
    while (*p) {
        uint32_t cp;
        int n;
        // The lead byte gives the length and the top bits of the character. The euro sign, E2 82
        // AC, starts with 2 and n = 3, then grows to 0x82 and to 0x20AC, which code page 1252 has
        // at byte 0x80.
        if (*p < 0x80) { cp = *p; n = 1; }
        else if ((*p & 0xE0) == 0xC0) { cp = *p & 0x1F; n = 2; }
        else if ((*p & 0xF0) == 0xE0) { cp = *p & 0x0F; n = 3; }
        else { cp = *p & 0x07; n = 4; }
        bool bad = false;
        for (int i = 1; i < n; ++i) {
            // The terminating zero is not a continuation byte either, so a sequence cut short ends
            // here and the loop does not read past the string.
            if ((p[i] & 0xC0) != 0x80) { bad = true; break; }
            cp = (cp << 6) | (p[i] & 0x3F);
        }
        // Only one byte is skipped, so decoding can pick up again at the next valid lead byte.
        if (bad) { ++p; continue; }
        p += n;
        // Searches the table backwards, from character to byte. A byte below 0x20 counts only when
        // it stands for itself, and a character that is not found adds nothing to the result.
        for (int b = 0; b < 256; ++b)
            if (kCp1252ToUnicode[b] == cp && (b >= 0x20 || uint32_t(b) == cp)) {
                out.push_back(char(b));
                break;
            }
    }
    return out;
}

// Shows gfx::Screen() through a streaming texture in one window and turns SDL events into Queue*
// calls. The window, renderer and texture exist between start() and stop(); poll() and wait() both
// pass their events to handle(), the single place where they are translated. Since the window
// shows the screen from its top left corner, window coordinates serve as screen coordinates.
class SdlBackend : public Backend {
public:
    const char* name() const override { return "sdl"; }

    bool start(int width, int height) override {
        if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS | SDL_INIT_TIMER) != 0) {
            error_ = SDL_GetError();
            return false;
        }
        // When no display answers, SDL settles on a driver that shows nothing;
        // the program would then run with a window no one can see. Those are
        // taken only when asked for by name.
        const char* driver = SDL_GetCurrentVideoDriver();
        const char* asked = SDL_getenv("SDL_VIDEODRIVER");
        if (driver && (SDL_strcmp(driver, "offscreen") == 0 || SDL_strcmp(driver, "dummy") == 0) &&
            !(asked && SDL_strcasecmp(asked, driver) == 0)) {
            error_ = std::string("no display answered (SDL found only its ") + driver + " driver)";
            // There is no window yet, so giving back the subsystems is enough here; the later
            // failures go through fail().
            SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS | SDL_INIT_TIMER);
            return false;
        }
        // The host window is the program's window: the person may resize
        // and maximise it, and the screen follows.
        window_ = SDL_CreateWindow("Lumbra", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                                   SDL_WINDOW_RESIZABLE);
        if (!window_) return fail();
        // The software renderer is tried first, then whichever one SDL picks by itself.
        renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
        if (!renderer_) renderer_ = SDL_CreateRenderer(window_, -1, 0);
        if (!renderer_) return fail();
        if (!makeTexture(width, height)) return fail();
        SDL_EventState(SDL_DROPFILE, SDL_ENABLE);
        // SDL sends SDL_TEXTINPUT events only while text input is on, and typed characters reach
        // the queue through them.
        SDL_StartTextInput();
        // Makes the backend's clock count from 0 at the end of a successful start.
        start_ = SDL_GetTicks();
        return true;
    }

    // Also called by fail() on a half-finished start, hence the null tests. Things go in reverse
    // order of dependence: the texture belongs to the renderer and the renderer to the window. The
    // pointers are cleared because later calls test them.
    void stop() override {
        for (auto& c : cursors_) SDL_FreeCursor(c.second);
        cursors_.clear();
        if (texture_) SDL_DestroyTexture(texture_);
        if (renderer_) SDL_DestroyRenderer(renderer_);
        if (window_) SDL_DestroyWindow(window_);
        texture_ = nullptr;
        renderer_ = nullptr;
        window_ = nullptr;
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS | SDL_INIT_TIMER);
    }

    void poll() override {
        SDL_Event e;
        while (SDL_PollEvent(&e)) handle(e);
    }

    // Handles at most one event; others that arrived with it stay in SDL's queue for the next
    // poll() or wait(). The answer is true in every case, as a host window can still receive input
    // even without a deadline.
    bool wait(bool hasDeadline, DWORD deadline) override {
        SDL_Event e;
        int timeout = -1;
        if (hasDeadline) {
            // Taken as a signed difference so that a wrapped clock still works: deadline 5 at time
            // 0xFFFFFFFB leaves 10 ms. Zero or less means the deadline has come.
            int32_t left = int32_t(deadline - now());
            if (left <= 0) return true;
            timeout = left;
        }
        int got = timeout < 0 ? SDL_WaitEvent(&e) : SDL_WaitEventTimeout(&e, timeout);
        if (got) handle(e);
        return true;
    }

    DWORD now() override { return DWORD(SDL_GetTicks() - start_); }

    void present() override {
        gfx::Surface& s = gfx::Screen();
        // The texture follows the screen's size. If making it fails, the stored size is 0, so the
        // next call tries again.
        if (s.width() != textureWidth_ || s.height() != textureHeight_) makeTexture(s.width(), s.height());
        if (!texture_) return;
        // Hands over the whole surface from its first row, which requires the rows to lie stride()
        // bytes apart in one block, with pixels in the texture's format.
        SDL_UpdateTexture(texture_, nullptr, s.row(0), s.stride());
        SDL_RenderClear(renderer_);
        // Without rectangles the texture is stretched over the whole window, so the picture is
        // scaled while the window and screen sizes differ.
        SDL_RenderCopy(renderer_, texture_, nullptr, nullptr);
        SDL_RenderPresent(renderer_);
    }

    // A null cursor hides the pointer whatever visible says. The shape is set even while hidden,
    // so that it is right when the pointer shows again.
    void setCursor(HCURSOR cursor, bool visible) override {
        SDL_ShowCursor(visible && cursor ? SDL_ENABLE : SDL_DISABLE);
        if (!cursor) return;
        auto it = cursors_.find(cursor);
        // A handle is converted on first use and the SDL cursor kept until stop(). If the
        // conversion fails, the previous shape stays.
        if (it == cursors_.end()) {
            SDL_Cursor* c = makeCursor(cursor);
            if (!c) return;
            it = cursors_.emplace(cursor, c).first;
        }
        SDL_SetCursor(it->second);
    }

    void warpCursor(POINT p) override {
        if (window_) SDL_WarpMouseInWindow(window_, p.x, p.y);
    }

    bool getClipboardText(std::string* text) override {
        // An empty clipboard is a success with empty text, not a failure.
        if (!SDL_HasClipboardText()) {
            text->clear();
            return true;
        }
        // SDL hands out its own allocated copy, which has to go back through SDL_free once the
        // text is in the string.
        char* t = SDL_GetClipboardText();
        if (!t) return false;
        *text = t;
        SDL_free(t);
        return true;
    }

    bool setClipboardText(const std::string& text) override { return SDL_SetClipboardText(text.c_str()) == 0; }

    void beep() override {}

    std::string error() const override { return error_; }

    bool hostsWindow() const override { return true; }
    void setHostTitle(const std::string& windowsText) override {
        if (!window_) return;
        std::string utf8;
        // The unsigned type matters: as a signed char, a byte such as 0xE9 would give a negative
        // index.
        for (unsigned char c : windowsText) AppendUtf8(&utf8, kCp1252ToUnicode[c]);
        SDL_SetWindowTitle(window_, utf8.c_str());
    }
    void setHostPosition(int x, int y) override {
        if (window_) SDL_SetWindowPosition(window_, x, y);
    }
    void setHostSize(int width, int height) override {
        if (window_) SDL_SetWindowSize(window_, width, height);
    }

private:
    // Three bytes are enough, because the characters of code page 1252 lie below 0x10000. 0x20AC
    // is split into 2, 2 and 0x2C and comes out as E2 82 AC.
    static void AppendUtf8(std::string* out, uint32_t cp) {
        if (cp < 0x80) {
            out->push_back(char(cp));
        } else if (cp < 0x800) {
            out->push_back(char(0xC0 | (cp >> 6)));
            out->push_back(char(0x80 | (cp & 0x3F)));
        } else {
            out->push_back(char(0xE0 | (cp >> 12)));
            out->push_back(char(0x80 | ((cp >> 6) & 0x3F)));
            out->push_back(char(0x80 | (cp & 0x3F)));
        }
    }

    // Replaces the texture. The size is recorded only on success and is 0 otherwise, which is what
    // present() compares with. The format has no alpha, so the fourth byte of a pixel does not
    // affect the picture.
    bool makeTexture(int width, int height) {
        if (texture_) SDL_DestroyTexture(texture_);
        texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_XBGR8888, SDL_TEXTUREACCESS_STREAMING, width, height);
        textureWidth_ = texture_ ? width : 0;
        textureHeight_ = texture_ ? height : 0;
        return texture_ != nullptr;
    }

    // The message is saved before stop(), whose own SDL calls could replace it. Answers false so
    // that start() can return it directly.
    bool fail() {
        error_ = SDL_GetError();
        stop();
        return false;
    }

    SDL_Cursor* makeCursor(HCURSOR c) {
        // The old masks (AND 1 XOR 0 clear, 0 0 black, 0 1 white, 1 1
        // invert) in SDL's terms (data 0 mask 0 clear, 1 1 black, 0 1
        // white, 1 0 invert).
        int w = (c->width + 7) / 8 * 8;
        std::vector<Uint8> data(size_t(w / 8) * size_t(c->height), 0), mask(data.size(), 0);
        for (int y = 0; y < c->height; ++y)
            for (int x = 0; x < c->width; ++x) {
                // Source and destination rows are indexed separately, since rowBytes may differ
                // from the packed w / 8 bytes that SDL expects.
                size_t src = size_t(y) * size_t(c->rowBytes) + size_t(x / 8);
                // The leftmost pixel is the highest bit of its byte: x = 10 is bit 5 of byte 1,
                // the same bit as 0x80 >> 2 below.
                bool a = (c->andMask[src] >> (7 - x % 8)) & 1, xr = (c->xorMask[src] >> (7 - x % 8)) & 1;
                size_t dst = size_t(y) * size_t(w / 8) + size_t(x / 8);
                Uint8 bit = Uint8(0x80 >> (x % 8));
                // Data is set where the two old bits are equal, mask where AND is 0. AND 0 with
                // XOR 1 gives data 0 and mask 1, which is white.
                bool d = (!a && !xr) || (a && xr), m = !a;
                if (d) data[dst] |= bit;
                if (m) mask[dst] |= bit;
            }
        return SDL_CreateCursor(data.data(), mask.data(), w, c->height, c->hotX, c->hotY);
    }

    void handle(const SDL_Event& e) {
        switch (e.type) {
        case SDL_QUIT: QueueCloseRequest(); break;
        case SDL_MOUSEMOTION: QueueMouseMove({e.motion.x, e.motion.y}); break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            // Buttons beyond these three become -1 and are dropped.
            int b = e.button.button == SDL_BUTTON_LEFT ? 0 : e.button.button == SDL_BUTTON_RIGHT ? 1
                  : e.button.button == SDL_BUTTON_MIDDLE ? 2 : -1;
            if (b >= 0) QueueMouseButton(b, e.type == SDL_MOUSEBUTTONDOWN, {e.button.x, e.button.y});
            break;
        }
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            // Keys without a virtual key are dropped. SDL reports the repeats of a held key as
            // further SDL_KEYDOWN events, so they are passed on as repeated presses.
            int vk = VkOf(e.key.keysym.sym);
            if (vk) QueueKey(vk, e.type == SDL_KEYDOWN, MakesText(vk));
            break;
        }
        // Only the left Alt is tested, since on many layouts the right one is used to type
        // characters.
        case SDL_TEXTINPUT: {
            // With Ctrl or the left Alt held the key message makes the
            // character itself (a control character or WM_SYSCHAR).
            if (SDL_GetModState() & (KMOD_CTRL | KMOD_LALT)) break;
            std::string t = ToWindows(e.text.text);
            if (!t.empty()) QueueText(t);
            break;
        }
        case SDL_DROPFILE: {
            int x = 0, y = 0;
            // The drop event carries no position, so the pointer's present place is used.
            SDL_GetMouseState(&x, &y);
            if (e.drop.file) {
                // SDL sends one event per file, so several files dropped together are queued as
                // separate drops of one path. The path string is the receiver's to free.
                QueueDropFiles({std::string(e.drop.file)}, {x, y});
                SDL_free(e.drop.file);
            }
            break;
        }
        case SDL_WINDOWEVENT:
            // An exposed window is shown again from the screen surface without asking the program
            // to draw. A size change only queues the new size; present() adapts the texture once
            // the screen has it.
            if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) QueueApplicationActive(true);
            else if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) QueueApplicationActive(false);
            else if (e.window.event == SDL_WINDOWEVENT_EXPOSED) present();
            else if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) QueueScreenResize(e.window.data1, e.window.data2);
            break;
        default: break;
        }
    }

    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    SDL_Texture* texture_ = nullptr;
    // The size the texture was made for, 0 while there is none.
    int textureWidth_ = 0;
    int textureHeight_ = 0;
    Uint32 start_ = 0;
    std::string error_;
    // Owns the SDL cursors, which stop() frees; the HCURSOR keys are not owned.
    std::unordered_map<HCURSOR, SDL_Cursor*> cursors_;
};

}  // namespace

std::unique_ptr<Backend> MakeSdlBackend() { return std::make_unique<SdlBackend>(); }

}  // namespace win
