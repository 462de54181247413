// DDE client instances, handles, conversations and transactions over the
// socket wire.
#include "platform/sys/dde.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/sys/dde_transport.h"
#include "platform/util/scope_exit.h"

namespace win {

// The text behind an HSZ. The handle is the object's own address, so the object stays on the heap
// under one map entry until that entry is erased.
struct DdeStringObject {
    DWORD instance = 0;
    bool ownedByApplication = true;   // else by a conversation or a delivery
    std::string text;
};

// The bytes behind an HDDEDATA, found by address like the strings. Data lent to a callback are not
// the application's and end when the callback returns.
struct DdeDataObject {
    DWORD instance = 0;
    bool ownedByApplication = true;
    std::string bytes;
};

namespace {

// How long a server may take to accept a conversation, and to take a
// goodbye, in milliseconds.
constexpr uint32_t kConnectWaitMs = 2000;
// Short, because closing goes on whether or not the goodbye is taken.
constexpr uint32_t kGoodbyeWaitMs = 100;
constexpr DWORD kLargestNumber = 0x7FFFFFFF;
// Advise data waiting for the callbacks, at most: a partner that sends
// faster than the scripts take it loses updates, not the program's memory.
constexpr size_t kMaxWaitingAdviseData = 4096;

// What an asynchronous transaction asked for. It is kept until the completion callback has
// returned, so that DdeQueryConvInfo can still describe the transaction from inside the callback.
struct PendingTransaction {
    UINT type = 0;
    std::string item;
};

// Something that arrived for a callback.
struct Arrival {
    UINT type = 0;            // XTYP_ADVDATA, XTYP_XACT_COMPLETE or XTYP_DISCONNECT
    // A number and not a pointer: the conversation may be closed while this waits, and delivery
    // then skips the arrival.
    HCONV conversation = 0;
    std::string item;
    // Tells empty data from no data: an acknowledged request with zero bytes still gives the
    // callback a data handle.
    bool hasData = false;
    std::string data;
    DWORD transaction = 0;
    UINT status = 0;
};

// One connection to a server. It stays registered after the partner is gone, until the client
// disconnects, so its names can still be queried.
struct Conversation {
    HCONV id = 0;
    DWORD instance = 0;
    int socket = -1;
    // Keeps what was received but not yet taken, so frames that follow the connect reply are there
    // for the first transaction or delivery.
    DdeFrameReader reader;
    bool gone = false;
    HSZ service = nullptr;   // the partner's own spelling
    HSZ topic = nullptr;
    // Replaced at the next such query, which ends the handle given out before.
    HSZ item = nullptr;      // the item of the transaction asked about last
    HCONVLIST list = 0;
    // Asynchronous transactions only. A blocking call leaves no entry, which is how its late reply
    // is told apart and dropped.
    std::map<DWORD, PendingTransaction> pending;
    // The items with an advise link, as the client spelled them: advise data
    // for anything else is not the client's and is dropped.
    std::vector<std::string> links;
};

struct Instance {
    PFNCALLBACK callback = nullptr;
    UINT lastError = DMLERR_NO_ERROR;
    // Filled whenever sockets are read, also during a blocking transaction, but emptied only by
    // DeliverDdeCallbacks, so a wait itself runs no callback.
    std::deque<Arrival> arrivals;
    // Shared by the instance's conversations, so a number names one transaction whichever of them
    // sent it.
    DWORD nextTransaction = 0;
};

// The whole client state. Map entries do not move when others are added or erased, so a pointer
// from the Find functions holds until its own entry goes. Nothing here locks, so calls belong on
// one thread.
struct Registry {
    std::map<DWORD, Instance> instances;
    std::map<HCONV, std::unique_ptr<Conversation>> conversations;
    std::map<HCONVLIST, std::vector<HCONV>> lists;
    std::map<HSZ, std::unique_ptr<DdeStringObject>> strings;
    std::map<HDDEDATA, std::unique_ptr<DdeDataObject>> data;
    DWORD nextInstance = 0;
    DWORD nextConversation = 0;
    DWORD nextList = 0;
    bool delivering = false;
};

Registry& R() {
    static Registry registry;
    return registry;
}

// Counts 1, 2, 3 and goes from 0x7FFFFFFF back to 1, so that 0 stays free to mean "none".
DWORD NextNumber(DWORD* counter) {
    *counter = *counter >= kLargestNumber ? 1 : *counter + 1;
    return *counter;
}

Instance* FindInstance(DWORD id) {
    auto it = R().instances.find(id);
    return it == R().instances.end() ? nullptr : &it->second;
}
Conversation* FindConversation(HCONV id) {
    auto it = R().conversations.find(id);
    return it == R().conversations.end() ? nullptr : it->second.get();
}
// The handle serves only as a map key and is not dereferenced, so a value that is not registered
// gives null without being read.
DdeStringObject* FindString(HSZ name) {
    auto it = R().strings.find(name);
    return it == R().strings.end() ? nullptr : it->second.get();
}
DdeDataObject* FindData(HDDEDATA data) {
    auto it = R().data.find(data);
    return it == R().data.end() ? nullptr : it->second.get();
}

void SetError(DWORD instance, UINT error) {
    if (Instance* i = FindInstance(instance)) i->lastError = error;
}
// A call about a conversation nobody knows: every instance hears of it.
void SetErrorEverywhere(UINT error) {
    for (auto& [id, instance] : R().instances) instance.lastError = error;
}

// Makes a new object even for text that already has one: equal names get different handles, and
// each must be dropped by itself.
HSZ NewString(DWORD instance, const std::string& text, bool application) {
    auto object = std::make_unique<DdeStringObject>();
    object->instance = instance;
    object->ownedByApplication = application;
    object->text = text;
    // Taken before the move below, which leaves the pointer empty.
    HSZ handle = object.get();
    R().strings[handle] = std::move(object);
    return handle;
}
// Erases whoever owns the string; the ownership check is made in DdeFreeStringHandle, for the
// application's calls.
void DropString(HSZ name) {
    if (name != nullptr) R().strings.erase(name);
}
// A null or unknown handle reads as empty text, which OpenConversation takes as a wish for the
// first topic.
std::string TextOf(HSZ name) {
    const DdeStringObject* s = FindString(name);
    return s != nullptr ? s->text : std::string();
}

HDDEDATA NewData(DWORD instance, std::string bytes, bool application) {
    auto object = std::make_unique<DdeDataObject>();
    object->instance = instance;
    object->ownedByApplication = application;
    object->bytes = std::move(bytes);
    HDDEDATA handle = object.get();
    R().data[handle] = std::move(object);
    return handle;
}

bool SameName(const std::string& a, const std::string& b);

// Answers the link in the client's spelling. The pointer goes into the vector and holds only until
// the links change.
const std::string* FindLink(const Conversation& c, const std::string& item) {
    for (const std::string& link : c.links)
        if (SameName(link, item)) return &link;
    return nullptr;
}

// An acknowledged advise start or stop changes the links.
void NoteLinkChange(Conversation* c, UINT type, const std::string& item) {
    // Starting an item again in other letter case adds nothing, so the first spelling stays the
    // one callbacks see.
    if (DdeTypeIs(type, XTYP_ADVSTART) && FindLink(*c, item) == nullptr) c->links.push_back(item);
    if (DdeTypeIs(type, XTYP_ADVSTOP))
        std::erase_if(c->links, [&item](const std::string& link) { return SameName(link, item); });
}

// Folds only A to Z: 'P' (80) becomes 'p' (112), so "Price" equals "PRICE". Bytes from 0x80 up
// must match exactly, whatever the character set.
bool SameName(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
        if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x + 32);
        if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y + 32);
        if (x != y) return false;
    }
    return true;
}

// Gone means the connection ended or sent damaged frames; TimedOut also covers a wait on the
// socket that failed.
enum class Wait { Answered, TimedOut, Gone };

// Waits on one socket for the reply to the transaction; every other frame
// goes to `other`.
template <class Other>
Wait AwaitReply(int socket, DdeFrameReader* reader, DWORD transaction, uint32_t timeoutMs, DdeFrame* reply,
                Other other) {
    // A fixed end, so that other frames do not stretch the wait: with 2000 ms allowed and a notice
    // after 1500, 500 remain.
    const uint64_t deadline = DdeNowMs() + timeoutMs;
    for (;;) {
        DdeFrame frame;
        // Frames already buffered come first. A reply that arrived together with an earlier frame
        // would not make the socket readable again, and waiting for it would run into the timeout.
        while (reader->Next(&frame)) {
            if (frame.kind == DdeFrameKind::Reply && frame.transaction == transaction) {
                *reply = std::move(frame);
                // What came after the reply stays for the next reader.
                return Wait::Answered;
            }
            other(std::move(frame));
        }
        if (reader->Damaged()) return Wait::Gone;
        const uint64_t now = DdeNowMs();
        // Checked after the buffered frames, so even a timeout of 0 finds a reply that is already
        // here.
        if (now >= deadline) return Wait::TimedOut;
        if (DdeWaitReadable({socket}, int(deadline - now)) < 0) return Wait::TimedOut;
        if (reader->ReadAvailable(socket) != DdeFrameReader::Status::Open) {
            // The frames that did arrive are still read before the end is told.
            while (reader->Next(&frame)) {
                // The server may answer and close at once; such a reply still counts as an answer.
                if (frame.kind == DdeFrameKind::Reply && frame.transaction == transaction) {
                    *reply = std::move(frame);
                    return Wait::Answered;
                }
                other(std::move(frame));
            }
            return Wait::Gone;
        }
    }
}

// One request on a bare connection (before a conversation exists).
bool AskOnConnection(int socket, DdeFrameReader* reader, UINT type, const std::string& item, DdeFrame* reply) {
    DdeFrame request;
    request.type = uint16_t(type);
    // A fixed number will do: the connection is new and this is the only request waiting on it.
    // Other frames are thrown away, since no conversation can take them yet.
    request.transaction = 1;
    request.item = item;
    // Sending and waiting each get the full 2000 ms; they do not share it.
    if (!DdeSendFrame(socket, request, kConnectWaitMs)) return false;
    return AwaitReply(socket, reader, 1, kConnectWaitMs, reply, [](DdeFrame&&) {}) == Wait::Answered;
}

// Names end with a zero byte, which the last one may lack. "A", zero, zero, "B" gives A and B: the
// empty name between them is skipped, as are names over the length limit.
std::vector<std::string> SplitZeroList(const std::string& data) {
    std::vector<std::string> names;
    size_t start = 0;
    while (start < data.size()) {
        size_t end = data.find('\0', start);
        if (end == std::string::npos) end = data.size();
        if (end > start && end - start <= kDdeMaxItemLength) names.push_back(data.substr(start, end - start));
        start = end + 1;
    }
    return names;
}

// The topics a service offers.
std::vector<std::string> ServiceTopics(const std::string& fileName) {
    const int socket = DdeConnectSocketFile(fileName);
    if (socket < 0) return {};
    // Covers both returns below. This connection serves the question only; a conversation opens
    // its own.
    ScopeExit close([socket] { DdeCloseSocket(socket); });
    DdeFrameReader reader;
    DdeFrame reply;
    if (!AskOnConnection(socket, &reader, XTYP_WILDCONNECT, std::string(), &reply) || (reply.status & kDdeAck) == 0)
        return {};
    return SplitZeroList(reply.data);
}

// A conversation with the service of the socket file on the topic (empty:
// its first); 0 when it does not take it.
HCONV OpenConversation(DWORD instance, const std::string& fileName, std::string topic) {
    if (topic.empty()) {
        std::vector<std::string> topics = ServiceTopics(fileName);
        if (topics.empty()) return 0;
        topic = topics.front();
    }
    const int socket = DdeConnectSocketFile(fileName);
    if (socket < 0) return 0;
    auto conversation = std::make_unique<Conversation>();
    DdeFrame reply;
    // The reply's data become the partner's service name, so an acknowledgment with an empty or
    // overlong name is refused like a negative one.
    if (!AskOnConnection(socket, &conversation->reader, XTYP_CONNECT, topic, &reply) ||
        (reply.status & kDdeAck) == 0 || reply.data.empty() || reply.data.size() > kDdeMaxItemLength) {
        DdeCloseSocket(socket);
        return 0;
    }
    // Numbers and strings are made only after the server accepted, so the failures above have just
    // the socket to close.
    conversation->id = NextNumber(&R().nextConversation);
    conversation->instance = instance;
    conversation->socket = socket;
    conversation->service = NewString(instance, reply.data, false);
    conversation->topic = NewString(instance, topic, false);
    const HCONV id = conversation->id;
    R().conversations[id] = std::move(conversation);
    return id;
}

// Leaves the conversation's list alone: callers take the number out of it or drop the whole list.
// Arrivals still queued are skipped at delivery.
void CloseConversation(HCONV id) {
    auto it = R().conversations.find(id);
    if (it == R().conversations.end()) return;
    Conversation& c = *it->second;
    if (!c.gone) {
        DdeFrame goodbye;
        goodbye.kind = DdeFrameKind::Notice;
        goodbye.type = uint16_t(XTYP_DISCONNECT);
        DdeSendFrame(c.socket, goodbye, kGoodbyeWaitMs);   // a partner gone already needs none
    }
    DdeCloseSocket(c.socket);
    DropString(c.service);
    DropString(c.topic);
    DropString(c.item);
    // Last, since `c` refers to the object that this destroys.
    R().conversations.erase(it);
}

// A frame that came outside a wait, turned into an arrival.
void Arrive(Conversation* c, DdeFrame&& frame) {
    // Only queues and runs no callback, so the caller's conversation pointer is still good
    // afterwards.
    Instance* instance = FindInstance(c->instance);
    if (instance == nullptr) return;
    Arrival a;
    a.conversation = c->id;
    if (frame.kind == DdeFrameKind::Reply) {
        auto pending = c->pending.find(frame.transaction);
        // A reply nobody waits for any more (its wait timed out) is dropped.
        if (pending == c->pending.end()) return;
        a.type = XTYP_XACT_COMPLETE;
        // The item comes from our own record, not from the reply frame.
        a.item = pending->second.item;
        // An asynchronous advise start becomes a link only now, with the server's acknowledgment;
        // a refused one leaves no link.
        if ((frame.status & kDdeAck) != 0) NoteLinkChange(c, pending->second.type, a.item);
        a.transaction = frame.transaction;
        a.status = frame.status;
        // Only an acknowledged request carries data. For other acknowledged types delivery hands
        // over the true handle instead.
        a.hasData = DdeTypeIs(pending->second.type, XTYP_REQUEST) && (frame.status & kDdeAck) != 0;
        if (a.hasData) a.data = std::move(frame.data);
    } else if (frame.kind == DdeFrameKind::Notice && DdeTypeIs(frame.type, XTYP_ADVDATA)) {
        const std::string* link = FindLink(*c, frame.item);
        // The limit counts every waiting arrival of the instance, but only advise data are turned
        // away by it: completions and disconnects are queued even when it is reached, because the
        // client waits for them.
        if (link == nullptr || instance->arrivals.size() >= kMaxWaitingAdviseData) return;
        a.type = XTYP_ADVDATA;
        a.item = *link;
        // Without data the callback learns only that the item changed, and has to request the
        // value.
        a.hasData = (frame.type & XTYPF_NODATA) == 0;
        if (a.hasData) a.data = std::move(frame.data);
    } else if (frame.kind == DdeFrameKind::Notice && DdeTypeIs(frame.type, XTYP_DISCONNECT)) {
        // Set here as well, so that MarkGone, when the socket closes next, does not queue a second
        // disconnect.
        c->gone = true;
        a.type = XTYP_DISCONNECT;
    } else {
        return;
    }
    instance->arrivals.push_back(std::move(a));
}

// Records the loss and queues a single disconnect, however many reads or sends notice it.
void MarkGone(Conversation* c) {
    if (c->gone) return;
    c->gone = true;
    if (Instance* instance = FindInstance(c->instance)) {
        Arrival a;
        a.type = XTYP_DISCONNECT;
        a.conversation = c->id;
        instance->arrivals.push_back(std::move(a));
    }
}

void ReadArrivals(DWORD instance) {
    std::vector<HCONV> ids;
    for (auto& [id, c] : R().conversations)
        if (c->instance == instance && !c->gone) ids.push_back(id);
    for (HCONV id : ids) {
        Conversation* c = FindConversation(id);
        if (c == nullptr) continue;
        // What was received before the end is queued ahead of the disconnect, so the callback sees
        // the last data first.
        const DdeFrameReader::Status status = c->reader.ReadAvailable(c->socket);
        DdeFrame frame;
        while (c->reader.Next(&frame)) Arrive(c, std::move(frame));
        if (status != DdeFrameReader::Status::Open || c->reader.Damaged()) MarkGone(c);
    }
}

// The mask strips the flag bits before comparing. A request has no case of its own and takes the
// default.
UINT TimeOutError(UINT type) {
    switch (type & XTYP_MASK) {
    case XTYP_ADVSTART & XTYP_MASK: return DMLERR_ADVACKTIMEOUT;
    case XTYP_ADVSTOP & XTYP_MASK: return DMLERR_UNADVACKTIMEOUT;
    case XTYP_EXECUTE & XTYP_MASK: return DMLERR_EXECACKTIMEOUT;
    case XTYP_POKE & XTYP_MASK: return DMLERR_POKEACKTIMEOUT;
    default: return DMLERR_DATAACKTIMEOUT;
    }
}

// The types a program may send itself. Connecting is not among them, as OpenConversation does that
// on a fresh socket.
bool ClientType(UINT type) {
    switch (type & XTYP_MASK) {
    case XTYP_ADVSTART & XTYP_MASK: case XTYP_ADVSTOP & XTYP_MASK: case XTYP_EXECUTE & XTYP_MASK: case XTYP_POKE & XTYP_MASK: case XTYP_REQUEST & XTYP_MASK: return true;
    default: return false;
    }
}

}  // namespace

UINT DdeInitialize(DWORD* instance, PFNCALLBACK callback, DWORD command, DWORD) {
    if (instance == nullptr || callback == nullptr) return DMLERR_INVALIDPARAMETER;
    // Only clients are served here, so a caller that does not say it is one is refused.
    if ((command & APPCMD_CLIENTONLY) == 0) return DMLERR_DLL_USAGE;
    if (*instance != 0) {
        // A running instance may change its callback only.
        Instance* existing = FindInstance(*instance);
        if (existing == nullptr) return DMLERR_INVALIDPARAMETER;
        existing->callback = callback;
        return DMLERR_NO_ERROR;
    }
    // Without a socket folder no server could be found, so this fails before a number is given
    // out.
    if (DdeSocketFolder().empty()) return DMLERR_SYS_ERROR;
    const DWORD id = NextNumber(&R().nextInstance);
    R().instances[id].callback = callback;
    *instance = id;
    return DMLERR_NO_ERROR;
}

BOOL DdeUninitialize(DWORD instance) {
    if (FindInstance(instance) == nullptr) return FALSE;
    // Collected first, because CloseConversation erases from the map being walked.
    std::vector<HCONV> conversations;
    for (auto& [id, c] : R().conversations)
        if (c->instance == instance) conversations.push_back(id);
    for (HCONV id : conversations) CloseConversation(id);
    // The members of a list belong to one instance, so the first one speaks for all: if it is
    // closed, the list goes. Empty lists go too, whichever instance made them.
    for (auto it = R().lists.begin(); it != R().lists.end();)
        it = it->second.empty() || FindConversation(it->second.front()) == nullptr ? R().lists.erase(it) : ++it;
    // Strings lent to a callback stay, as this may be called from inside one; the delivery drops
    // them once the callback returns.
    for (auto it = R().strings.begin(); it != R().strings.end();)
        it = it->second->instance == instance && it->second->ownedByApplication ? R().strings.erase(it) : ++it;
    for (auto it = R().data.begin(); it != R().data.end();)
        it = it->second->instance == instance && it->second->ownedByApplication ? R().data.erase(it) : ++it;
    R().instances.erase(instance);
    return TRUE;
}

// Empty or null text gives a null handle without setting an error; only text over the length limit
// sets one.
HSZ DdeCreateStringHandle(DWORD instance, const char* text, int) {
    if (FindInstance(instance) == nullptr) return nullptr;
    if (text == nullptr || text[0] == 0) return nullptr;
    const size_t length = std::strlen(text);
    if (length > kDdeMaxItemLength) {
        SetError(instance, DMLERR_INVALIDPARAMETER);
        return nullptr;
    }
    return NewString(instance, std::string(text, length), true);
}

BOOL DdeFreeStringHandle(DWORD instance, HSZ name) {
    const DdeStringObject* s = FindString(name);
    // Handles that DdeQueryConvInfo or a callback gave out are refused, because a conversation or
    // a delivery still uses them.
    if (s == nullptr || s->instance != instance || !s->ownedByApplication) return FALSE;
    DropString(name);
    return TRUE;
}

DWORD DdeQueryString(DWORD instance, HSZ name, char* buffer, DWORD max, int) {
    const DdeStringObject* s = FindString(name);
    if (s == nullptr || s->instance != instance) {
        if (buffer != nullptr && max > 0) buffer[0] = 0;
        return 0;
    }
    // A null buffer asks for the length, closing zero not counted.
    if (buffer == nullptr) return DWORD(s->text.size());
    if (max == 0) return 0;
    // Leaves room for the closing zero: "Price" into a buffer of 4 gives "Pri" and answers 3.
    const DWORD n = DWORD(std::min<size_t>(s->text.size(), max - 1));
    std::memcpy(buffer, s->text.data(), n);
    buffer[n] = 0;
    return n;
}

// A null service tries the listed socket files in order and keeps the first that accepts; a null
// topic takes the first topic each service offers. The error is set only when all of them refuse.
HCONV DdeConnect(DWORD instance, HSZ service, HSZ topic, const void*) {
    if (FindInstance(instance) == nullptr) return 0;
    const std::string serviceName = TextOf(service);
    const std::vector<std::string> files =
        service != nullptr ? std::vector<std::string>{DdeSocketFileName(serviceName)} : DdeListSocketFiles();
    for (const std::string& file : files)
        if (HCONV id = OpenConversation(instance, file, TextOf(topic))) return id;
    SetError(instance, DMLERR_NO_CONV_ESTABLISHED);
    return 0;
}

BOOL DdeDisconnect(HCONV conversation) {
    Conversation* c = FindConversation(conversation);
    if (c == nullptr) {
        SetErrorEverywhere(DMLERR_NO_CONV_ESTABLISHED);
        return FALSE;
    }
    if (c->list != 0) {
        auto list = R().lists.find(c->list);
        // Taken out before closing, so that DdeQueryNextServer does not answer a dead number. A
        // list that becomes empty this way stays until it is disconnected or an instance ends.
        if (list != R().lists.end()) std::erase(list->second, conversation);
    }
    CloseConversation(conversation);
    return TRUE;
}

HCONVLIST DdeConnectList(DWORD instance, HSZ service, HSZ topic, HCONVLIST previous, const void*) {
    if (FindInstance(instance) == nullptr) return 0;
    // The old list is closed, not merged, and stays closed even when no new conversation comes
    // about.
    if (previous != 0) DdeDisconnectList(previous);
    const std::vector<std::string> files =
        service != nullptr ? std::vector<std::string>{DdeSocketFileName(TextOf(service))} : DdeListSocketFiles();
    std::vector<HCONV> members;
    for (const std::string& file : files) {
        // A null topic opens a conversation for every topic a service offers: two services with
        // three topics each can give six members.
        const std::vector<std::string> topics =
            topic != nullptr ? std::vector<std::string>{TextOf(topic)} : ServiceTopics(file);
        for (const std::string& t : topics)
            if (HCONV id = OpenConversation(instance, file, t)) members.push_back(id);
    }
    if (members.empty()) {
        SetError(instance, DMLERR_NO_CONV_ESTABLISHED);
        return 0;
    }
    const HCONVLIST list = NextNumber(&R().nextList);
    // Lets DdeDisconnect find the list from the conversation.
    for (HCONV id : members) FindConversation(id)->list = list;
    R().lists[list] = std::move(members);
    return list;
}

// With members 4, 7 and 9, a previous of 0 gives 4, 7 gives 9 and 9 gives 0. A previous that is
// not in the list also gives 0, so a walk that disconnects as it goes must fetch the next member
// first.
HCONV DdeQueryNextServer(HCONVLIST list, HCONV previous) {
    auto it = R().lists.find(list);
    if (it == R().lists.end()) return 0;
    const std::vector<HCONV>& members = it->second;
    size_t start = 0;
    if (previous != 0) {
        while (start < members.size() && members[start] != previous) ++start;
        ++start;
    }
    return start < members.size() ? members[start] : 0;
}

BOOL DdeDisconnectList(HCONVLIST list) {
    auto it = R().lists.find(list);
    if (it == R().lists.end()) return FALSE;
    // Moved out first, because the erase below destroys the list.
    std::vector<HCONV> members = std::move(it->second);
    R().lists.erase(it);
    for (HCONV id : members) CloseConversation(id);
    return TRUE;
}

UINT DdeQueryConvInfo(HCONV conversation, DWORD transaction, CONVINFO* info) {
    Conversation* c = FindConversation(conversation);
    if (c == nullptr || info == nullptr) {
        SetErrorEverywhere(DMLERR_NO_CONV_ESTABLISHED);
        return 0;
    }
    CONVINFO out;
    // Zero tells the caller that the partner is gone, though its names can still be read.
    out.hConvPartner = c->gone ? 0 : c->id;
    out.hszSvcPartner = c->service;
    out.hszServiceReq = c->service;
    out.hszTopic = c->topic;
    out.hConvList = c->list;
    out.wFmt = CF_TEXT;
    if (transaction != QID_SYNC) {
        // Found from sending until the completion callback has returned. For an unknown number
        // `info` is left untouched.
        auto pending = c->pending.find(transaction);
        if (pending == c->pending.end()) {
            SetError(c->instance, DMLERR_UNFOUND_QUEUE_ID);
            return 0;
        }
        // Only one item handle is kept for each conversation, so repeated queries do not pile up
        // strings.
        DropString(c->item);
        c->item = NewString(c->instance, pending->second.item, false);
        out.hszItem = c->item;
        out.wType = pending->second.type;
    }
    *info = out;
    return UINT(sizeof(CONVINFO));
}

// Sends one transaction and, unless it is asynchronous, blocks for the answer. A request gives a
// data handle that the caller must free; the other types give the shared true handle. Null means
// failure, with the reason in the last error when the instance is known.
HDDEDATA DdeClientTransaction(const BYTE* data, DWORD length, HCONV conversation, HSZ item, UINT format, UINT type,
                              DWORD timeout, DWORD* result) {
    Conversation* c = FindConversation(conversation);
    if (c == nullptr) {
        SetErrorEverywhere(DMLERR_NO_CONV_ESTABLISHED);
        return nullptr;
    }
    const DWORD instanceId = c->instance;
    Instance* instance = FindInstance(instanceId);
    if (instance == nullptr) return nullptr;
    if (!ClientType(type)) {
        SetError(instanceId, DMLERR_INVALIDPARAMETER);
        return nullptr;
    }
    std::string bytes;
    // This length says that `data` is a data handle and not a pointer to bytes.
    if (length == 0xFFFFFFFF) {
        HDDEDATA handle = reinterpret_cast<HDDEDATA>(const_cast<BYTE*>(data));
        const DdeDataObject* object = FindData(handle);
        if (object == nullptr) {
            SetError(instanceId, DMLERR_INVALIDPARAMETER);
            return nullptr;
        }
        bytes = object->bytes;
        // The handle is used up here, before the remaining checks, so the caller has lost it even
        // when the sending fails.
        R().data.erase(handle);
    } else if (data != nullptr) {
        bytes.assign(reinterpret_cast<const char*>(data), length);
    }
    if (bytes.size() > kDdeMaxDataLength) {
        SetError(instanceId, DMLERR_MEMORY_ERROR);
        return nullptr;
    }
    if (c->gone) {
        SetError(instanceId, DMLERR_SERVER_DIED);
        return nullptr;
    }
    DdeFrame request;
    request.type = uint16_t(type);
    request.format = uint16_t(format);
    request.transaction = NextNumber(&instance->nextTransaction);
    request.item = TextOf(item);
    request.data = std::move(bytes);
    const bool async = timeout == TIMEOUT_ASYNC;
    // A stopped link is gone on this side whatever the partner answers.
    if (DdeTypeIs(type, XTYP_ADVSTOP)) NoteLinkChange(c, type, request.item);
    // TIMEOUT_ASYNC is a marker and not a duration, so an asynchronous send gets the connect
    // allowance.
    if (!DdeSendFrame(c->socket, request, async ? kConnectWaitMs : timeout)) {
        MarkGone(c);
        SetError(instanceId, DMLERR_SERVER_DIED);
        return nullptr;
    }
    if (async) {
        // Recording it after the send misses nothing: replies are read only by a later wait or
        // delivery.
        c->pending[request.transaction] = PendingTransaction{type, request.item};
        if (result != nullptr) *result = request.transaction;
        return DdeTrueHandle();
    }
    DdeFrame reply;
    // Advise data and replies to asynchronous transactions that come in meanwhile are queued for
    // their callbacks.
    const Wait wait = AwaitReply(c->socket, &c->reader, request.transaction, timeout, &reply,
                                 [c](DdeFrame&& other) { Arrive(c, std::move(other)); });
    if (wait == Wait::Gone) {
        MarkGone(c);
        SetError(instanceId, DMLERR_SERVER_DIED);
        return nullptr;
    }
    if (wait == Wait::TimedOut) {
        // The conversation stays open. If the reply comes later, it finds no pending entry and is
        // dropped.
        SetError(instanceId, TimeOutError(type));
        return nullptr;
    }
    // Set before the check, so the caller sees the status of a refusal too.
    if (result != nullptr) *result = reply.status;
    if ((reply.status & kDdeAck) == 0) {
        SetError(instanceId, (reply.status & kDdeBusy) != 0 ? DMLERR_BUSY : DMLERR_NOTPROCESSED);
        return nullptr;
    }
    if (DdeTypeIs(type, XTYP_REQUEST)) return NewData(instanceId, std::move(reply.data), true);
    // Frames behind the acknowledgment are still in the reader, so the link exists before the
    // first advise data are looked at.
    NoteLinkChange(c, type, request.item);
    return DdeTrueHandle();
}

// The offset skips bytes in the source: length 4 with offset 2 copies source bytes 2 to 5. Without
// a source the data are zero bytes, to be filled through DdeAccessData.
HDDEDATA DdeCreateDataHandle(DWORD instance, const BYTE* source, DWORD length, DWORD offset, HSZ, UINT, UINT) {
    if (FindInstance(instance) == nullptr) return nullptr;
    if (length > kDdeMaxDataLength) {
        SetError(instance, DMLERR_MEMORY_ERROR);
        return nullptr;
    }
    std::string bytes;
    if (source != nullptr) bytes.assign(reinterpret_cast<const char*>(source) + offset, length);
    else bytes.assign(length, '\0');
    return NewData(instance, std::move(bytes), true);
}

// Answers the stored bytes themselves, not a copy: writing changes the data, and the pointer ends
// with the handle.
BYTE* DdeAccessData(HDDEDATA data, DWORD* size) {
    DdeDataObject* object = FindData(data);
    if (object == nullptr) return nullptr;
    if (size != nullptr) *size = DWORD(object->bytes.size());
    return reinterpret_cast<BYTE*>(object->bytes.data());
}

// Access takes no lock, so there is nothing to undo; the answer only tells whether the handle is
// known.
BOOL DdeUnaccessData(HDDEDATA data) { return FindData(data) != nullptr ? TRUE : FALSE; }

BOOL DdeFreeDataHandle(HDDEDATA data) {
    const DdeDataObject* object = FindData(data);
    // Data lent to a callback are refused here, since the delivery erases them itself.
    if (object == nullptr || !object->ownedByApplication) return FALSE;
    R().data.erase(data);
    return TRUE;
}

// Reading clears the error, so a second call answers DMLERR_NO_ERROR unless something failed in
// between.
UINT DdeGetLastError(DWORD instance) {
    Instance* i = FindInstance(instance);
    if (i == nullptr) return DMLERR_DLL_NOT_INITIALIZED;
    const UINT error = i->lastError;
    i->lastError = DMLERR_NO_ERROR;
    return error;
}

void DeliverDdeCallbacks() {
    Registry& r = R();
    // A callback may get here again, for instance by running the event loop. The inner call does
    // nothing, and the outer loop picks up what is queued.
    if (r.delivering) return;
    r.delivering = true;
    ScopeExit done([&r] { r.delivering = false; });
    // Copied, because a callback may start or end instances while the loop runs.
    std::vector<DWORD> ids;
    for (auto& [id, instance] : r.instances) ids.push_back(id);
    for (DWORD id : ids) {
        // The sockets are read once for each instance; after that the loop lives on what is
        // queued, including what the callbacks' own transactions bring in.
        ReadArrivals(id);
        // The callback may end the instance, or the conversation, or make
        // transactions that add arrivals: each round looks again.
        for (Instance* instance = FindInstance(id); instance != nullptr && !instance->arrivals.empty();
             instance = FindInstance(id)) {
            // Taken out of the queue before the call, because the callback may end the instance
            // and the queue with it.
            Arrival a = std::move(instance->arrivals.front());
            instance->arrivals.pop_front();
            Conversation* c = FindConversation(a.conversation);
            if (c == nullptr) continue;
            const PFNCALLBACK callback = instance->callback;
            // A copy of its own, so the callback's topic handle survives a disconnect made inside
            // the callback.
            HSZ topic = NewString(id, TextOf(c->topic), false);
            HSZ item = a.item.empty() && a.type == XTYP_DISCONNECT ? nullptr : NewString(id, a.item, false);
            HDDEDATA data = nullptr;
            if (a.hasData)
                data = NewData(id, std::move(a.data), false);
            else if (a.type == XTYP_XACT_COMPLETE && (a.status & kDdeAck) != 0)
                data = DdeTrueHandle();
            // The lent handles end when the callback returns, so a callback that wants the data
            // later must copy them. The true handle is shared and is not erased.
            ScopeExit cleanup([topic, item, data] {
                DropString(topic);
                DropString(item);
                if (data != nullptr && data != DdeTrueHandle()) R().data.erase(data);
            });
            callback(a.type, CF_TEXT, a.conversation, topic, item, data, a.transaction, a.status);
            if (a.type == XTYP_XACT_COMPLETE)
                if (Conversation* still = FindConversation(a.conversation)) still->pending.erase(a.transaction);
        }
    }
}

// Also true while only conversations with a lost partner remain, since those count until they are
// closed.
bool DdeConversationsOpen() { return !R().conversations.empty(); }

}  // namespace win
