// A stand-in for the program's dialog services: it runs the library's dialog
// procedures against scripted answers (text typed into the edits, then a
// button) and records every dialog and message box, so that tests can play
// the right password, a wrong one, nothing, or cancel.
#pragma once
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "stackdb/keva_imports.h"
#include "stackdb/password_dialogs.h"

namespace keva_test {

struct ScriptedAnswer {
    std::string password;   // typed into edit 101
    std::string confirm;    // typed into edit 103 (the change dialog)
    uint16_t button;        // kDialogItemOk, kDialogItemCancel, kItemNone, or 0: close from the system menu
};

inline ScriptedAnswer Type(const std::string& text) { return {text, text, kDialogItemOk}; }
inline ScriptedAnswer TypeTwo(const std::string& a, const std::string& b) { return {a, b, kDialogItemOk}; }
inline ScriptedAnswer Press(uint16_t button) { return {"", "", button}; }

struct DialogRun {
    uint16_t templateId;
    KevaWindow owner;
    ModuleHandle module;
    std::map<uint16_t, std::string> texts;      // control texts when the dialog started
    std::map<uint16_t, uint16_t> limits;        // edit limits set at its start
    intptr_t result;
};

struct MessageBoxShown {
    KevaWindow owner;
    KevaWindow globalOwner;   // the owner-window field while the box was up
    std::string text;
    bool hadCaption;
    uint16_t style;
};

class DialogDouble {
public:
    // Takes the dialog entries of the import table; the other entries stay.
    DialogDouble() : previous_(KevaImports()) {
        current_ = this;
        KevaImportTable table = previous_;
        table.modalDialogBoxParam = &RunDialog;
        table.modalMessageBox = &MessageBox;
        table.ownerWindow = &ownerWindow;
        _GTN_SETKEVAIMPORTS(&table);
    }
    ~DialogDouble() {
        _GTN_SETKEVAIMPORTS(&previous_);
        current_ = nullptr;
    }
    void Script(std::vector<ScriptedAnswer> answers) {
        for (ScriptedAnswer& a : answers) answers_.push_back(std::move(a));
    }
    size_t AnswersLeft() const { return answers_.size(); }

    KevaWindow ownerWindow = reinterpret_cast<KevaWindow>(0x1000);
    std::vector<DialogRun> runs;
    std::vector<MessageBoxShown> boxes;

private:
    struct Running {
        DialogControls controls;
        std::map<uint16_t, std::string> texts;
        std::map<uint16_t, uint16_t> limits;
        uint16_t focus = 0;
        bool ended = false;
        intptr_t result = 0;
    };

    static Running* RunningOf(DialogControls* d) { return static_cast<Running*>(d->runner); }
    static void SetText(DialogControls* d, uint16_t item, const unsigned char* text) {
        RunningOf(d)->texts[item] = std::string(reinterpret_cast<const char*>(text) + 1, text[0]);
    }
    static void GetText(DialogControls* d, uint16_t item, unsigned char* destination, uint16_t limit) {
        std::string t = RunningOf(d)->texts[item];
        if (t.size() > limit) t.resize(limit);
        destination[0] = static_cast<unsigned char>(t.size());
        for (size_t i = 0; i < t.size(); ++i) destination[i + 1] = static_cast<unsigned char>(t[i]);
    }
    static void Limit(DialogControls* d, uint16_t item, uint16_t limit) { RunningOf(d)->limits[item] = limit; }
    static void Focus(DialogControls* d, uint16_t item) { RunningOf(d)->focus = item; }
    static void End(DialogControls* d, intptr_t result) {
        RunningOf(d)->ended = true;
        RunningOf(d)->result = result;
    }
    // Typing stops at the edit's limit, as an edit control does.
    static void Typed(Running& r, uint16_t item, const std::string& text) {
        auto limit = r.limits.find(item);
        std::string t = text;
        if (limit != r.limits.end() && t.size() > limit->second) t.resize(limit->second);
        r.texts[item] = t;
    }

    static intptr_t RunDialog(ModuleHandle module, uint16_t templateId, KevaWindow owner,
                              DialogProcedure procedure, intptr_t parameter) {
        DialogDouble& self = *current_;
        Running r;
        r.controls = DialogControls{reinterpret_cast<KevaWindow>(0x2000 + self.runs.size()), &r, 0,
                                    &SetText, &GetText, &Limit, &Focus, &End};
        procedure(&r.controls, kDialogMessageInit, 0, parameter);
        DialogRun run{templateId, owner, module, r.texts, r.limits, 0};
        while (!r.ended) {
            if (self.answers_.empty()) {
                procedure(&r.controls, kDialogMessageClose, 0, 0);
                if (!r.ended) End(&r.controls, 0);
                break;
            }
            ScriptedAnswer a = self.answers_.front();
            self.answers_.pop_front();
            Typed(r, kItemPassword, a.password);
            Typed(r, kItemConfirm, a.confirm);
            if (a.button == 0) {
                procedure(&r.controls, kDialogMessageClose, 0, 0);
            } else {
                procedure(&r.controls, kDialogMessageCommand, a.button, 0);
            }
        }
        run.result = r.result;
        self.runs.push_back(run);
        return r.result;
    }

    static int16_t MessageBox(KevaWindow owner, const char* text, const char* caption, uint16_t style) {
        DialogDouble& self = *current_;
        self.boxes.push_back(MessageBoxShown{owner, self.ownerWindow, text, caption != nullptr, style});
        return 1;
    }

    KevaImportTable previous_;
    std::deque<ScriptedAnswer> answers_;
    static inline DialogDouble* current_ = nullptr;
};

}  // namespace keva_test
