// Everything a stack holds, read through the stack database's exports on the
// object-store test classes: header fields, the stack's info and script, every
// background and card with their parts, every component with its info, script
// and text (per card for background components), every resource with its
// items, and the named table. A read that the database reports failing ends
// the walk with that error, so a test can tell "read the same", "reported an
// error" and "read something else" apart.
#pragma once
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/util/errors.h"
#include "store_test_classes.h"

namespace store_test {

// Turns a stack into a list of text lines in a fixed walking order, so two stacks can be compared
// line by line and a difference shows which object it belongs to. One snapshot can be taken
// repeatedly, as Take empties the lines and the error first.
class StackSnapshot {
public:
    // Reads the whole stack; false with `error` (the database's last error)
    // when a read failed.
    bool Take(ObjectHandle stack) {
        lines_.clear();
        error_ = 0;
        // Kept for NamedTable, which reads the name table through the record and not through the
        // stack handle.
        header_ = StoreRecordOf(stack);
        if (!header_) return Fail("no store record");
        // These counts come straight from the record, while the counts further down come from the
        // exports; with both in the lines, a disagreement between them is visible.
        for (uint32_t field : {kHeaderCardCount, kHeaderBackgroundCount, kHeaderResourceCount,
                               kHeaderHighestObjectId, kHeaderHighestResourceId})
            Line("header " + std::to_string(field), std::to_string(RecordU32(header_, field)));
        Line("compression", std::to_string(_GTN_GETCOMPRESSIONFLAGS(stack)));
        // The two answers are joined with the user password first, so answers of 1 and 0 read as
        // 10.
        Line("passwords", std::to_string(_GTN_HASSTACKPASSWORD(stack, kPasswordUser)) +
                              std::to_string(_GTN_HASSTACKPASSWORD(stack, kPasswordAuthor)));
        if (!OwnParts("stack", stack)) return false;
        // One check covers both counts: the error is cleared before the first and tested after the
        // second.
        Clear();
        const uint32_t backgrounds = _GTN_GETBKGNDCOUNT(stack);
        const uint32_t cards = _GTN_GETCARDCOUNT(stack);
        if (Failed()) return false;
        Line("counts", std::to_string(backgrounds) + " " + std::to_string(cards));
        for (uint32_t n = 0; n < backgrounds; ++n) {
            Clear();
            ObjectHandle bg = _GTN_GETBKGNDBYNUMBER(stack, int32_t(n));
            // The number is below the count, so a null handle is a failure here even when no error
            // is set.
            if (!bg) return Fail("background " + std::to_string(n));
            const bool ok = Background(bg);
            // The result is held in ok so that the handle is released whether or not the walk of
            // the background succeeded.
            Release(bg);
            if (!ok) return false;
        }
        for (uint32_t n = 0; n < cards; ++n) {
            Clear();
            ObjectHandle card = _GTN_GETCARDBYNUMBER(stack, int32_t(n), nullptr);
            if (!card) return Fail("card " + std::to_string(n));
            const bool ok = Card(card);
            Release(card);
            if (!ok) return false;
        }
        return Resources(stack) && NamedTable();
    }

    const std::vector<std::string>& Lines() const { return lines_; }
    int32_t Error() const { return error_; }
    const std::string& Where() const { return where_; }

private:
    static std::string Hex(const std::vector<uint8_t>& bytes) {
        std::string out;
        // Two digits and the terminating zero that snprintf writes.
        char two[3];
        for (uint8_t b : bytes) {
            std::snprintf(two, sizeof two, "%02x", b);
            out += two;
        }
        return out;
    }
    // The first byte is the length and the text has no terminator, so the bytes 3, 'a', 'b', 'c'
    // give "abc".
    static std::string Name(const unsigned char* counted) {
        return std::string(reinterpret_cast<const char*>(counted + 1), counted[0]);
    }
    void Line(const std::string& what, const std::string& value) { lines_.push_back(what + ": " + value); }
    // The error is shared state outside this class. It is cleared before a read so that what
    // Failed finds afterwards comes from that read and not from an earlier one.
    static void Clear() { SetUtilityError(0, nullptr); }
    // A stack-database error other than "entry not found" stands.
    bool Failed() {
        // An entry that was not found is an ordinary answer, such as a missing part or the end of
        // a numbered walk, so it neither counts as a failure nor changes error_.
        const int32_t e = GetUtilityError();
        if (e == 0 || e == kErrEntryNotFound) return false;
        error_ = e;
        return true;
    }
    // Returns false so that callers can record the place and leave in one statement. When no error
    // is set it stores -1, so Error() is nonzero after any call to Fail.
    bool Fail(const std::string& where) {
        where_ = where;
        error_ = GetUtilityError();
        if (error_ == 0) error_ = -1;
        return false;
    }

    // A part, loaded through the export; an answer of false with an error
    // set is a failed read, without one an absent part.
    bool Part(const std::string& what, bool loaded, ObjectHandle record) {
        if (!loaded && Failed()) return Fail(what);
        Line(what, record ? Hex(BytesOf(record)) : "-");
        return true;
    }
    bool OwnParts(const std::string& what, ObjectHandle object) {
        Clear();
        // A record the object already holds is used without loading. The handle is read again in
        // the next statement, because a load made here is what fills it in.
        bool loaded = P_(object)->infoRecord || _GTN_LOADINFOOBJECT(object, false);
        if (!Part(what + " info", loaded, P_(object)->infoRecord)) return false;
        Clear();
        loaded = P_(object)->scriptObject || _GTN_LOADSCRIPTOBJECT(object, false);
        return Part(what + " script", loaded, P_(object)->scriptObject);
    }
    bool ComponentParts(const std::string& what, ObjectHandle c, bool textOnly) {
        // Zeroed so that a call which finds no name and writes nothing leaves a length of zero,
        // which reads as an empty name.
        unsigned char name[256] = {};
        Clear();
        if (!_GTN_GETCCNAME(c, name) && Failed()) return Fail(what + " name");
        Line(what, std::to_string(P_(c)->objectId) + " " + std::to_string(ClassOf(c)->classId) + " " +
                       Name(name));
        // With textOnly, info and script are left out: the component's background has already
        // listed them, and only the text is read for the card at hand.
        if (!textOnly) {
            Clear();
            bool loaded = P_(c)->infoRecord || _GTN_GETINFORECORD(c, false);
            if (!Part(what + " info", loaded, P_(c)->infoRecord)) return false;
            Clear();
            loaded = P_(c)->scriptObject || _GTN_GETSCRIPTRECORD(c, false);
            if (!Part(what + " script", loaded, P_(c)->scriptObject)) return false;
        }
        // A reference, so that the handle stored by the load below is the one passed to Part.
        ObjectHandle& text = static_cast<TestObject*>(c)->c.partData;
        Clear();
        const bool loaded = text || _GTN_GETTEXTDATARECORD(c, false);
        return Part(what + " text", loaded, text);
    }
    // Components by number until the database says there are no more.
    template <class Get>
    bool Components(const std::string& what, Get get, bool textOnly) {
        // There is no count to go by; the walk runs until a number gives no component.
        for (int32_t n = 0;; ++n) {
            Clear();
            ObjectHandle c = get(n);
            // A null handle without a real error is the normal end and answers true; with one,
            // Fail records the number reached and answers false.
            if (!c) return !Failed() || Fail(what + " " + std::to_string(n));
            const bool ok = ComponentParts(what + " " + std::to_string(n), c, textOnly);
            Release(c);
            if (!ok) return false;
        }
    }
    bool Background(ObjectHandle bg) {
        unsigned char name[256] = {};
        const std::string what = "background " + std::to_string(P_(bg)->objectId);
        if (!_GTN_GETBKGNDNAME(bg, name) && Failed()) return Fail(what + " name");
        Line(what, Name(name));
        if (!OwnParts(what, bg)) return false;
        // The null second argument asks for the background's own components; Card passes a card
        // there to get that card's text.
        return Components(what + " part", [&](int32_t n) { return _GTN_GETBKGNDCCBYNUMBER(bg, nullptr, nullptr, n); },
                          false);
    }
    bool Card(ObjectHandle card) {
        unsigned char name[256] = {};
        const std::string what = "card " + std::to_string(P_(card)->objectId);
        if (!_GTN_GETCARDNAME(card, name) && Failed()) return Fail(what + " name");
        // Taken from the card without a call that would return a new handle, so it is not released
        // here.
        ObjectHandle bg = static_cast<TestObject*>(card)->background;
        Line(what, Name(name) + " on " + (bg ? std::to_string(P_(bg)->objectId) : "?"));
        if (!OwnParts(what, card)) return false;
        if (!Components(what + " part", [&](int32_t n) { return _GTN_GETCARDCCBYNUMBER(card, nullptr, n); }, false))
            return false;
        // Without a background there are no shared components to list; the "?" in the line above
        // has already recorded that.
        if (!bg) return true;
        return Components(what + " background part",
                          [&](int32_t n) { return _GTN_GETBKGNDCCBYNUMBER(bg, card, nullptr, n); }, true);
    }
    bool Resources(ObjectHandle stack) {
        Clear();
        const uint32_t count = _GTN_GETRESOURCECOUNT(stack, nullptr);
        if (Failed()) return Fail("resource count");
        for (uint32_t n = 0; n < count; ++n) {
            Clear();
            ObjectHandle r = _GTN_GETRESOURCEBYNUMBER(stack, nullptr, int32_t(n));
            if (!r) return Fail("resource " + std::to_string(n));
            unsigned char name[256] = {};
            const std::string what = "resource " + std::to_string(P_(r)->objectId);
            // From here a failure is carried in ok instead of returning at once, so that the
            // resource is released at the end of the loop body.
            bool ok = _GTN_GETRESOURCENAME(r, name) || !Failed();
            if (ok) Line(what, Name(name));
            // Returns directly because OwnParts has already recorded the exact part; the Fail at
            // the end of the loop body would replace that with the resource alone.
            if (ok && !OwnParts(what, r)) {
                Release(r);
                return false;
            }
            Clear();
            // After a failed name the count is taken as zero and the item loop is skipped.
            const int32_t items = ok ? _GTN_GETRESITEMCOUNT(r, nullptr) : 0;
            if (ok && Failed()) ok = false;
            for (int32_t i = 0; ok && i < items; ++i) {
                Clear();
                ObjectHandle item = _GTN_GETRESITEMBYNUMBER(r, nullptr, i);
                // The index is below the count, so a missing item is a failure. It leaves through
                // the common exit, which reports the resource and not the item number.
                if (!item) {
                    ok = false;
                    break;
                }
                unsigned char itemName[256] = {};
                ok = _GTN_GETRESITEMNAME(item, itemName) || !Failed();
                if (ok) Line(what + " item " + std::to_string(P_(item)->objectId), Name(itemName));
                Clear();
                ok = ok && Part(what + " item info", P_(item)->infoRecord || _GTN_GETRESITEMINFORECORD(item, false),
                                P_(item)->infoRecord);
                Release(item);
            }
            Release(r);
            // The failure is recorded after the release, under the name of the resource, whichever
            // of its items caused it.
            if (!ok) return Fail(what);
        }
        return true;
    }
    bool NamedTable() {
        const uint32_t count = _GTN_NAMETABLECOUNT(header_, 0);
        for (uint32_t n = 0; n < count; ++n) {
            unsigned char name[256] = {};
            uint32_t classId = 0, id = 0;
            uint8_t flag = 0;
            // 0xFFFF is the answer that signals failure; other answers mean the name, class, id
            // and flag can be used.
            if (_GTN_NAMETABLEGETENTRY(header_, n, name, &classId, &id, &flag) == 0xFFFF) return Fail("named entry");
            Line("named " + std::to_string(id), Name(name) + " " + std::to_string(classId) + " " +
                                                     std::to_string(flag));
        }
        return true;
    }

    ObjectRecord* header_ = nullptr;
    std::vector<std::string> lines_;
    int32_t error_ = 0;
    std::string where_;
};

}  // namespace store_test
