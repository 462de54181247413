// The text form of dialog templates and their place in the resource registry.
#include "platform/ui/dialog_template.h"

#include <cctype>
#include <cstring>
#include <sstream>
#include "platform/ui/ui.h"

namespace win {
namespace {

// Turns dialog templates into text and back, and keeps that text in the resource registry. On the
// way in, AddDialogResource formats the struct and stores the bytes; on the way out,
// LoadDialogTemplate finds the resource, copies its bytes, frees the handle and parses the copy.
// The parser takes one line at a time: Tokenize splits it into words and marks which were quoted,
// then word counts, numbers and styles are checked. A parsed template is built in a local and
// handed over only when the whole text is good.
struct StyleName {
    const char* name;
    DWORD value;
};

// The names a template may spell a style with.
constexpr StyleName kStyleNames[] = {
    {"WS_POPUP", WS_POPUP}, {"WS_CHILD", WS_CHILD}, {"WS_VISIBLE", WS_VISIBLE}, {"WS_DISABLED", WS_DISABLED},
    {"WS_CAPTION", WS_CAPTION}, {"WS_BORDER", WS_BORDER}, {"WS_DLGFRAME", WS_DLGFRAME},
    {"WS_VSCROLL", WS_VSCROLL}, {"WS_HSCROLL", WS_HSCROLL}, {"WS_SYSMENU", WS_SYSMENU},
    {"WS_THICKFRAME", WS_THICKFRAME}, {"WS_GROUP", WS_GROUP}, {"WS_TABSTOP", WS_TABSTOP},
    {"WS_OVERLAPPED", WS_OVERLAPPED}, {"WS_CLIPCHILDREN", WS_CLIPCHILDREN},
    {"DS_MODALFRAME", DS_MODALFRAME}, {"DS_SETFONT", DS_SETFONT}, {"DS_CENTER", DS_CENTER},
    {"DS_ABSALIGN", DS_ABSALIGN}, {"DS_SYSMODAL", DS_SYSMODAL},
    {"BS_PUSHBUTTON", BS_PUSHBUTTON}, {"BS_DEFPUSHBUTTON", BS_DEFPUSHBUTTON}, {"BS_CHECKBOX", BS_CHECKBOX},
    {"BS_AUTOCHECKBOX", BS_AUTOCHECKBOX}, {"BS_RADIOBUTTON", BS_RADIOBUTTON}, {"BS_3STATE", BS_3STATE},
    {"BS_AUTO3STATE", BS_AUTO3STATE}, {"BS_GROUPBOX", BS_GROUPBOX}, {"BS_AUTORADIOBUTTON", BS_AUTORADIOBUTTON},
    {"BS_OWNERDRAW", BS_OWNERDRAW}, {"BS_LEFTTEXT", BS_LEFTTEXT},
    {"ES_LEFT", ES_LEFT}, {"ES_CENTER", ES_CENTER}, {"ES_RIGHT", ES_RIGHT}, {"ES_MULTILINE", ES_MULTILINE},
    {"ES_UPPERCASE", ES_UPPERCASE}, {"ES_LOWERCASE", ES_LOWERCASE}, {"ES_PASSWORD", ES_PASSWORD},
    {"ES_AUTOVSCROLL", ES_AUTOVSCROLL}, {"ES_AUTOHSCROLL", ES_AUTOHSCROLL}, {"ES_READONLY", ES_READONLY},
    {"ES_WANTRETURN", ES_WANTRETURN}, {"ES_NOHIDESEL", ES_NOHIDESEL},
    {"SS_LEFT", SS_LEFT}, {"SS_CENTER", SS_CENTER}, {"SS_RIGHT", SS_RIGHT}, {"SS_ICON", SS_ICON},
    {"SS_BLACKRECT", SS_BLACKRECT}, {"SS_GRAYRECT", SS_GRAYRECT}, {"SS_WHITERECT", SS_WHITERECT},
    {"SS_BLACKFRAME", SS_BLACKFRAME}, {"SS_GRAYFRAME", SS_GRAYFRAME}, {"SS_WHITEFRAME", SS_WHITEFRAME},
    {"SS_SIMPLE", SS_SIMPLE}, {"SS_LEFTNOWORDWRAP", SS_LEFTNOWORDWRAP}, {"SS_NOPREFIX", SS_NOPREFIX},
    {"LBS_NOTIFY", LBS_NOTIFY}, {"LBS_SORT", LBS_SORT}, {"LBS_MULTIPLESEL", LBS_MULTIPLESEL},
    {"LBS_EXTENDEDSEL", LBS_EXTENDEDSEL}, {"LBS_OWNERDRAWFIXED", LBS_OWNERDRAWFIXED},
    {"LBS_OWNERDRAWVARIABLE", LBS_OWNERDRAWVARIABLE}, {"LBS_HASSTRINGS", LBS_HASSTRINGS},
    {"LBS_USETABSTOPS", LBS_USETABSTOPS}, {"LBS_NOINTEGRALHEIGHT", LBS_NOINTEGRALHEIGHT},
    {"LBS_WANTKEYBOARDINPUT", LBS_WANTKEYBOARDINPUT}, {"LBS_STANDARD", LBS_STANDARD},
    {"CBS_SIMPLE", CBS_SIMPLE}, {"CBS_DROPDOWN", CBS_DROPDOWN}, {"CBS_DROPDOWNLIST", CBS_DROPDOWNLIST},
    {"CBS_SORT", CBS_SORT}, {"CBS_AUTOHSCROLL", CBS_AUTOHSCROLL}, {"CBS_HASSTRINGS", CBS_HASSTRINGS},
    {"SBS_HORZ", SBS_HORZ}, {"SBS_VERT", SBS_VERT},
};

// Text that is blank throughout gives an empty string, which ParseStyle then treats as a missing
// part.
std::string Trim(const std::string& s) {
    size_t a = s.find_first_not_of(" \t\r");
    if (a == std::string::npos) return "";
    size_t b = s.find_last_not_of(" \t\r");
    return s.substr(a, b - a + 1);
}

// The whole word has to be a number: an optional minus, then decimal digits or 0x and hex digits.
// "-0x10" gives -16, while "12a" fails. On failure *out is left as it was.
bool ParseNumber(const std::string& t, long long* out) {
    if (t.empty()) return false;
    size_t pos = 0;
    bool neg = false;
    if (t[0] == '-') {
        neg = true;
        pos = 1;
    }
    int base = 10;
    // At least one character must follow the prefix. A bare "0x" stays decimal and fails at the x.
    if (t.size() > pos + 2 && t[pos] == '0' && (t[pos + 1] == 'x' || t[pos + 1] == 'X')) {
        base = 16;
        pos += 2;
    }
    // Catches a lone "-", which has no digits after the sign.
    if (pos >= t.size()) return false;
    long long v = 0;
    for (; pos < t.size(); ++pos) {
        int c = std::tolower(static_cast<unsigned char>(t[pos]));
        int d = std::isdigit(c) ? c - '0' : (base == 16 && c >= 'a' && c <= 'f') ? c - 'a' + 10 : -1;
        if (d < 0) return false;
        v = v * base + d;
        // Tested after each digit, so v is at most 0xFFFFFFFF before the next multiplication and a
        // long row of digits cannot overflow the long long.
        if (v > 0xFFFFFFFFLL) return false;
    }
    *out = neg ? -v : v;
    return true;
}

// Splits a line into words and quoted strings; a style expression with
// spaces around '|' is joined back into one word afterwards.
bool Tokenize(const std::string& line, std::vector<std::string>* words, std::vector<bool>* quoted) {
    size_t i = 0;
    while (i < line.size()) {
        char c = line[i];
        if (c == ' ' || c == '\t' || c == '\r') {
            ++i;
            continue;
        }
        // A comment starts only where a new word would start. Inside a bare word or a string the
        // '#' is an ordinary character.
        if (c == '#') break;
        if (c == '"') {
            std::string s;
            ++i;
            bool closed = false;
            while (i < line.size()) {
                // The character after a backslash is taken literally, whatever it is, so \n in a
                // template gives the letter n. A backslash at the very end of the line has nothing
                // to escape and is kept as it is.
                if (line[i] == '\\' && i + 1 < line.size()) {
                    s += line[i + 1];
                    i += 2;
                    continue;
                }
                if (line[i] == '"') {
                    closed = true;
                    ++i;
                    break;
                }
                s += line[i++];
            }
            if (!closed) return false;
            words->push_back(s);
            // The two vectors run in parallel. The flag lets the parser tell "12" in quotes from
            // the number 12, and it keeps an empty string as a word of its own.
            quoted->push_back(true);
            continue;
        }
        std::string w;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '"' && line[i] != '\r') w += line[i++];
        words->push_back(w);
        quoted->push_back(false);
    }
    // Join "A | B" and "A|B |C" into one word.
    std::vector<std::string> outW;
    std::vector<bool> outQ;
    for (size_t k = 0; k < words->size(); ++k) {
        const std::string& w = (*words)[k];
        bool q = (*quoted)[k];
        // The word "WS_CHILD" followed by "|" becomes "WS_CHILD|", and because that ends in a bar
        // the next word "WS_VISIBLE" is added too. Quoted words never join. That also keeps
        // front() and back() valid, since a bare word has at least one character but a quoted one
        // may be empty.
        if (!q && !outW.empty() && !outQ.back() &&
            (w.front() == '|' || outW.back().back() == '|')) {
            outW.back() += w;
            continue;
        }
        outW.push_back(w);
        outQ.push_back(q);
    }
    *words = outW;
    *quoted = outQ;
    return true;
}

// The reverse of the escape step in Tokenize: quotes and backslashes get a backslash in front, so
// a caption holding them reads back unchanged.
std::string Quote(const std::string& s) {
    std::string out = "\"";
    for (char c : s) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}

std::string Hex(DWORD v) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "0x%08X", v);
    return buf;
}

}  // namespace

// Combines the parts between bars with OR; each part is a number or a name from kStyleNames,
// spelled with exact case. *out is written only when every part is understood.
bool ParseStyle(const std::string& text, DWORD* out) {
    DWORD v = 0;
    std::string part;
    std::stringstream ss(text);
    bool any = false;
    while (std::getline(ss, part, '|')) {
        part = Trim(part);
        // An empty part between two bars, as in "WS_CHILD||WS_BORDER", refuses the whole
        // expression.
        if (part.empty()) return false;
        long long n;
        if (ParseNumber(part, &n)) {
            // A negative number wraps to its 32-bit pattern, so -1 sets every bit.
            v |= DWORD(n);
        } else {
            bool found = false;
            for (const StyleName& s : kStyleNames)
                if (part == s.name) {
                    v |= s.value;
                    found = true;
                    break;
                }
            if (!found) return false;
        }
        any = true;
    }
    // Reached without a single part only when the text is empty, which is not accepted as a style
    // of zero.
    if (!any) return false;
    *out = v;
    return true;
}

bool ParseDialogTemplate(const std::string& text, DialogTemplate* out, std::string* error) {
    DialogTemplate t;
    bool haveDialog = false;
    std::stringstream in(text);
    std::string line;
    int lineNo = 0;
    // Answers false so that a caller can report and leave in one return statement. The error
    // pointer may be null.
    auto fail = [&](const std::string& why) {
        if (error) *error = "line " + std::to_string(lineNo) + ": " + why;
        return false;
    };
    while (std::getline(in, line)) {
        ++lineNo;
        std::vector<std::string> w;
        std::vector<bool> q;
        if (!Tokenize(line, &w, &q)) return fail("unclosed string");
        // Blank lines and pure comments were already counted in lineNo, so messages still point at
        // the right line.
        if (w.empty()) continue;
        // Reads word k as a signed 16-bit value. A missing word, a quoted one or one out of range
        // fails: 32767 passes, but 0x8000 is 32768 and does not.
        auto num = [&](size_t k, int* dst) {
            long long n;
            if (k >= w.size() || q[k] || !ParseNumber(w[k], &n) || n < -32768 || n > 32767) return false;
            *dst = int(n);
            return true;
        };
        if (w[0] == "DIALOG") {
            if (haveDialog) return fail("a second DIALOG");
            // Seven words are the keyword, four numbers, the caption and the style. This count
            // works because Tokenize has already joined a style written with spaces into one word.
            if (w.size() != 7 || !q[5]) return fail("DIALOG x y width height \"Caption\" STYLE expected");
            if (!num(1, &t.x) || !num(2, &t.y) || !num(3, &t.cx) || !num(4, &t.cy)) return fail("bad number");
            t.caption = w[5];
            if (!ParseStyle(w[6], &t.style)) return fail("bad style \"" + w[6] + "\"");
            haveDialog = true;
        } else if (w[0] == "FONT") {
            if (!haveDialog) return fail("FONT before DIALOG");
            // FONT may be left out, which keeps the defaults of the struct. If it appears more
            // than once, the last one counts.
            if (w.size() != 3 || !q[2] || !num(1, &t.pointSize) || t.pointSize <= 0) return fail("FONT points \"Face\" expected");
            t.face = w[2];
        } else if (w[0] == "CONTROL") {
            if (!haveDialog) return fail("CONTROL before DIALOG");
            if (w.size() != 9 || !q[1] || !q[2]) return fail("CONTROL \"Class\" \"Text\" id x y width height STYLE expected");
            DialogItemTemplate it;
            it.className = w[1];
            it.text = w[2];
            if (!num(3, &it.id) || !num(4, &it.x) || !num(5, &it.y) || !num(6, &it.cx) || !num(7, &it.cy))
                return fail("bad number");
            if (it.className.empty()) return fail("empty class name");
            if (!ParseStyle(w[8], &it.style)) return fail("bad style \"" + w[8] + "\"");
            // Controls are kept in the order of the text.
            t.items.push_back(it);
        } else {
            return fail("unknown statement \"" + w[0] + "\"");
        }
    }
    if (!haveDialog) {
        lineNo = 0;
        return fail("no DIALOG statement");
    }
    // The text form has no name, so the one the caller put in *out is carried over before the
    // assignment replaces it.
    t.name = out->name;
    *out = t;
    return true;
}

// Writes the statements in an order ParseDialogTemplate accepts, with DIALOG first. Styles are
// written as eight hex digits, not names, so bits without an entry in kStyleNames survive the
// trip. The template's name is not written.
std::string FormatDialogTemplate(const DialogTemplate& t) {
    std::string s = "DIALOG " + std::to_string(t.x) + " " + std::to_string(t.y) + " " + std::to_string(t.cx) + " " +
                    std::to_string(t.cy) + " " + Quote(t.caption) + " " + Hex(t.style) + "\n";
    s += "FONT " + std::to_string(t.pointSize) + " " + Quote(t.face) + "\n";
    for (const DialogItemTemplate& it : t.items)
        s += "CONTROL " + Quote(it.className) + " " + Quote(it.text) + " " + std::to_string(it.id) + " " +
             std::to_string(it.x) + " " + std::to_string(it.y) + " " + std::to_string(it.cx) + " " +
             std::to_string(it.cy) + " " + Hex(it.style) + "\n";
    return s;
}

void AddDialogResource(ModuleHandle module, uint16_t id, const char* name, const DialogTemplate& tmpl) {
    std::string text = FormatDialogTemplate(tmpl);
    // The size leaves out the terminating zero; readers have to go by the size of the resource.
    AddModuleResource(module, RT_DIALOG, id, name, text.data(), uint32_t(text.size()));
}

bool LoadDialogTemplate(ModuleHandle module, LPCSTR name, DialogTemplate* out, std::string* error) {
    if (!name) {
        if (error) *error = "no template name";
        return false;
    }
    Handle h = nullptr;
    std::string label;
    // A pointer value below 65536 is a resource number made by MAKEINTRESOURCE and must not be
    // read as a string.
    if (IS_INTRESOURCE(name)) {
        uint16_t id = uint16_t(reinterpret_cast<uintptr_t>(name));
        h = LoadModuleResourceById(module, id, RT_DIALOG);
        // The hook knows a template by its name when it has one.
        unsigned char counted[256];
        // The name comes back with its length in the first byte and the characters after it, hence
        // 256 bytes for up to 255 characters. A resource without a name is labelled by number,
        // such as "#102".
        if (GetResourceName(module, id, RT_DIALOG, counted) && counted[0]) label.assign(reinterpret_cast<char*>(counted + 1), counted[0]);
        else label.append("#").append(std::to_string(id));
    } else {
        h = LoadModuleResource(module, name, RT_DIALOG);
        label = name;
    }
    if (!h) {
        if (error) *error = "no dialog template \"" + label + "\"";
        return false;
    }
    // Built with an explicit length because the stored text has no terminator, and copied before
    // the handle is freed.
    std::string text(static_cast<const char*>(HandleData(h)), GetHandleSize(h));
    FreeHandle(h);
    // Set before parsing, since ParseDialogTemplate keeps the name it finds in *out. It therefore
    // stays set even when parsing fails.
    out->name = label;
    return ParseDialogTemplate(text, out, error);
}

}  // namespace win
