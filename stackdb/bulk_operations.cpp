// Operations over a whole stack or a whole list: the rewrite walk that makes
// the next save write the chosen parts again, releasing object lists, and
// resetting a record's highest used component id.
#include "stackdb/contracts/record_object.h"
#include "platform/util/handles.h"
#include "stackdb/keva.h"
#include "stackdb/object_store.h"
#include "stackdb/stack_format.h"

namespace {

// Default treatment: load the lowest part the mask names and mark it
// modified, creating nothing.
intptr_t MarkPartModified(ObjectHandle object, uint16_t mask, uint16_t) {
    Selector getter = 0;
    if (mask & kPartMaskInfo) getter = kSelGetInfoObject;
    else if (mask & kPartMaskScript) getter = kSelGetScriptObject;
    else if (mask & kPartMaskText) getter = kSelGetPartDataObject;
    else if (mask & kPartMaskAddData) getter = kSelGetAddDataObject;
    if (!getter) return 0;
    ObjectHandle part = reinterpret_cast<ObjectHandle>(Send<FlagGetterMethod>(object, getter, uint8_t(0)));
    if (!part) return 0;
    RecordSetModified(part, true);
    Release(part);
    return 0;
}

// Loads every block of a chain and marks it to be written again.
void MarkForRewrite(BlockRecord* head) {
    for (BlockRecord* b = head; b; b = DirNextBlock(head, b)) {
        if (!EnsureWhole(b)) return;
        _GTN_SETBLOCKDIRTY(b, true);
    }
}

struct Walk {
    uint16_t mask;
    uint16_t extra;
    RewriteProc proc;
};

void TreatOwnParts(const Walk& w, ObjectHandle object) {
    ObjectRecord* record = StoreRecordOf(object);
    const bool header = record->type == kBlockTypeStackHeader;
    if ((w.mask & kPartMaskInfo) && RecordU32(record, header ? kHeaderInfoRoot : kRecInfoRoot))
        w.proc(object, kPartMaskInfo, w.extra);
    if ((w.mask & kPartMaskScript) && RecordU32(record, header ? kHeaderScriptRoot : kRecScriptRoot))
        w.proc(object, kPartMaskScript, w.extra);
}

// One directory with the mask restricted to its pair; true in directory mode.
template <class Find>
bool TreatDirectory(const Walk& w, BlockRecord* directory, uint16_t restricted, Find&& find) {
    if (!(restricted & kPartMaskAll)) {
        MarkForRewrite(directory);
        return true;
    }
    for (int32_t n = 0;; ++n) {
        DirectoryPosition pos;
        uint8_t* e = _GTN_DIRGETREFBYNUMBER(directory, 0, n, &pos);
        if (!e) break;
        if (!GetLE32(e + kDirEntryDataSize)) continue;
        if (ObjectHandle object = find(GetLE32(e + kDirEntryObjectId))) {
            if (StoreRecordOf(object)) w.proc(object, restricted, w.extra);
            Release(object);
        }
    }
    return false;
}

// The directories of a card's or background's record; `card` is the card
// through which background components are seen.
void TreatRecordDirectories(const Walk& w, ObjectHandle owner, ObjectHandle card, bool isCard) {
    ObjectRecord* record = StoreRecordOf(owner);
    TreatOwnParts(w, owner);
    auto find = [&](uint32_t id) -> ObjectHandle {
        const Lookup lookup{LookupKind::ById, 0, id, nullptr};
        return isCard ? GetCardComponent(owner, nullptr, lookup, false)
                      : GetBackgroundComponent(owner, card, nullptr, lookup, false);
    };
    struct Pair {
        uint16_t bits;
        BlockRecord* directory;
        uint8_t changed;
    };
    const Pair pairs[] = {
        {kPartMaskInfo | kRewriteInfoDirs, _GTN_GETINFODIR(record, false), kRecChangedInfoDir},
        {kPartMaskScript | kRewriteScriptDirs, _GTN_GETSCRIPTDIR(record, false), kRecChangedScriptDir},
        {kPartMaskText | kRewriteTextDirs, _GTN_GETTEXTDATADIR(record, false, false, 0), kRecChangedTextDir},
        {kPartMaskAddData | kRewriteAddDirs, _GTN_GETADDDATADIR(record, false, false, 0), kRecChangedAddDir},
    };
    for (const Pair& p : pairs) {
        const uint16_t restricted = uint16_t(w.mask & p.bits);
        if (!restricted || !p.directory) continue;
        if (!TreatDirectory(w, p.directory, restricted, find)) continue;
        SetRecordChanged(record, p.changed);
        if (p.changed == kRecChangedInfoDir) {
            if (BlockRecord* components = GetSubObjectDirectory(record, false)) MarkForRewrite(components);
            SetRecordChanged(record, kRecChangedSub);
        }
    }
    if (!isCard) return;
    // The card's per-card data of its background's components.
    ObjectHandle background = RecordLiveObject(CardBackgroundRecord(record));
    auto findThroughCard = [&](uint32_t id) -> ObjectHandle {
        return background ? GetBackgroundComponent(background, owner, nullptr,
                                                   {LookupKind::ById, 0, id, nullptr}, false)
                          : nullptr;
    };
    const Pair perCard[] = {
        {kPartMaskText | kRewriteTextDirs, _GTN_GETTEXTDATADIR(record, true, false, 0), kRecChangedPerCardText},
        {kPartMaskAddData | kRewriteAddDirs, _GTN_GETADDDATADIR(record, true, false, 0), kRecChangedPerCardAdd},
    };
    for (const Pair& p : perCard) {
        const uint16_t restricted = uint16_t(w.mask & p.bits);
        if (!restricted || !p.directory) continue;
        if (TreatDirectory(w, p.directory, restricted, findThroughCard)) SetRecordChanged(record, p.changed);
    }
}

}  // namespace

extern "C" {

void _GTN_REWRITESTACKOBJECTS(ObjectHandle stack, uint16_t mask, uint16_t extra, RewriteProc proc) {
    ObjectRecord* header = StoreRecordOf(stack);
    if (!header) return;
    const Walk w{mask, extra, proc ? proc : &MarkPartModified};
    TreatOwnParts(w, stack);
    const bool dontCache = _GTN_SETDONTCACHECARDS(true);
    const uint32_t backgrounds = RecordU32(header, kHeaderBackgroundCount);
    for (uint32_t b = 0; b < backgrounds; ++b) {
        ObjectHandle background = _GTN_GETBKGNDBYNUMBER(stack, int32_t(b));
        if (!background) continue;
        if (StoreRecordOf(background)) {
            const uint32_t cards = RecordU32(StoreRecordOf(background), kRecBackgroundLink);
            for (uint32_t n = 0; n < cards; ++n) {
                ObjectHandle card = _GTN_GETCARDBYNUMBER(stack, int32_t(n), background);
                if (!card) continue;
                if (StoreRecordOf(card)) {
                    if (n == 0) TreatRecordDirectories(w, background, card, false);
                    TreatRecordDirectories(w, card, nullptr, true);
                }
                Release(card);
            }
        }
        Release(background);
    }
    if (mask & kRewriteInfoDirs) {
        if (BlockRecord* d = GetBackgroundDirectory(stack, false)) MarkForRewrite(d);
        if (BlockRecord* d = GetCardDirectory(stack, false)) MarkForRewrite(d);
        SetRecordChanged(header, kChangedBackgrounds | kChangedCards);
    }
    _GTN_SETDONTCACHECARDS(dontCache);
    // Resources: their own info and script.
    for (uint32_t r = 0, n = RecordU32(header, kHeaderResourceCount); r < n; ++r) {
        ObjectHandle resource = _GTN_GETRESOURCEBYNUMBER(stack, nullptr, int32_t(r));
        if (!resource) continue;
        if (ObjectRecord* record = StoreRecordOf(resource)) {
            TreatOwnParts(w, resource);
            // The info and script directories of its items; items are found by id.
            auto findItem = [&](uint32_t id) { return _GTN_GETRESITEMBYID(resource, nullptr, id); };
            const struct { uint16_t bits; BlockRecord* directory; uint8_t changed; } pairs[] = {
                {kPartMaskInfo | kRewriteInfoDirs, _GTN_GETINFODIR(record, false), kRecChangedInfoDir},
                {kPartMaskScript | kRewriteScriptDirs, _GTN_GETSCRIPTDIR(record, false), kRecChangedScriptDir},
            };
            for (const auto& p : pairs) {
                const uint16_t restricted = uint16_t(mask & p.bits);
                if (!restricted || !p.directory) continue;
                if (!TreatDirectory(w, p.directory, restricted, findItem)) continue;
                SetRecordChanged(record, p.changed);
                if (p.changed == kRecChangedInfoDir) {
                    if (BlockRecord* items = GetSubObjectDirectory(record, false)) MarkForRewrite(items);
                    SetRecordChanged(record, kRecChangedSub);
                }
            }
        }
        Release(resource);
    }
    if ((mask & kRewriteInfoDirs) && RecordU32(header, kHeaderResourceCount)) {
        if (BlockRecord* d = GetStackResourceDirectory(stack, false)) {
            MarkForRewrite(d);
            SetRecordChanged(header, kChangedResources);
        }
    }
}

void _GTN_RELEASEOBJECTLIST(Handle list, uint32_t count) {
    if (!list) return;
    const uint32_t held = GetHandleSize(list) / 4;
    if (count > held) count = held;
    const uint8_t* ids = static_cast<const uint8_t*>(HandleData(list));
    for (uint32_t i = 0; i < count; ++i) Release(ObjectFromHandleId(GetLE32(ids + 4 * i)));
    FreeHandle(list);
}

void _GTN_RESETMAXUSEDID(ObjectHandle owner) {
    ObjectRecord* record = StoreRecordOf(owner);
    if (!record) return;
    if (!RecordU32(record, kRecSubDirectory)) {
        SetRecordU32(record, kRecHighestSubId, 0);
        _GTN_SETBLOCKDIRTY(record, true);
        return;
    }
    BlockRecord* directory = GetSubObjectDirectory(record, false);
    if (!directory) return;
    // The uncounted id never raises the counter, so it does not count here.
    uint32_t highest = HighestObjectId(directory);
    // A background part deleted through one card leaves its per-card text on
    // the other cards, under its id; a lower counter would hand that id, and
    // with it that text, to the next new part. A background's counter
    // therefore never goes down.
    if (record->type == kBlockTypeBackground) {
        const uint32_t current = RecordU32(record, kRecHighestSubId);
        if (int32_t(current) > int32_t(highest)) highest = current;
    }
    SetRecordU32(record, kRecHighestSubId, highest);
    _GTN_SETBLOCKDIRTY(record, true);
}

}  // extern "C"
