// The scripts' DDE client over the platform's DDE calls.
#include "commands/dde_client.h"

#include <cstring>
#include <string>

#include "commands/command_errors.h"
#include "platform/sys/dde.h"
#include "platform/util/scope_exit.h"
#include "runtime/call.h"
#include "runtime/retained.h"
#include "script/global_properties.h"
#include "script/native_variables.h"
#include "script/script_runtime.h"
#include "script/vocabulary.h"
#include "services/char_translation.h"
#include "shell/window_procedures.h"

namespace {

// Starting and stopping links wait at most this long, whatever time-out the scripts have set.
constexpr uint32_t kAdviseTimeOutMs = 1000;
// Receives the text of links and of asynchronous requests before the matching message is sent, so
// the handler can read it there.
constexpr CountedWord kDdeDataVariable("ddedata");
inline constexpr Selector kSelGetTimeOut = SelectorOf("GetTimeOut");

// Zero means that DDEML is not initialised. The calls below pass this instance, so DdeClientInit
// must have succeeded before them.
win::DWORD g_instance = 0;
// Stays true after DdeClientExit, so starting again does not add the exit procedure a second time.
bool g_exitHookRegistered = false;
// When set, it replaces the application object as the source of the time-out.
uint32_t (*g_timeOutSource)() = nullptr;

// The time-out a program without an application object uses.
constexpr uint32_t kDefaultTimeOutMs = 1000;

// To be called directly after the failing call: DdeGetLastError also resets the stored error, so a
// second call would lose it.
int32_t LastError() { return DdeErrorToScriptError(win::DdeGetLastError(g_instance)); }

// A name in the Windows set, as the string handles take it.
std::string ToWindows(const unsigned char* counted) {
    std::string text(reinterpret_cast<const char*>(counted + 1), counted[0]);
    // Converted in place; the length does not change.
    TextToWindows(text.data(), text.data(), uint32_t(text.size()));
    return text;
}

// A string handle for a name (none for a null name), freed at scope exit.
class StringHandle {
public:
    StringHandle() = default;
    // The null handle has a meaning of its own: in DdeConnect and DdeConnectList it matches any
    // service or topic. The item calls below treat it as a failure instead.
    explicit StringHandle(const unsigned char* counted)
        : handle_(counted == nullptr ? nullptr
                                     : win::DdeCreateStringHandle(g_instance, ToWindows(counted).c_str(),
                                                                  win::CP_WINANSI)) {}
    ~StringHandle() {
        if (handle_ != nullptr) win::DdeFreeStringHandle(g_instance, handle_);
    }
    StringHandle(const StringHandle&) = delete;
    StringHandle& operator=(const StringHandle&) = delete;
    win::HSZ get() const { return handle_; }

private:
    win::HSZ handle_ = nullptr;
};

// A string handle's text in the system's set.
std::string QueryName(win::HSZ name) {
    // Room for 255 characters and the closing zero; longer names are cut. The count returned
    // leaves the zero out.
    char buffer[256] = {0};
    const win::DWORD n = win::DdeQueryString(g_instance, name, buffer, sizeof(buffer), win::CP_WINANSI);
    std::string text(buffer, n);
    TextFromWindows(text.data(), text.data(), uint32_t(text.size()));
    return text;
}

// The text of a DDE data handle: up to its first zero, with carriage
// returns alone, in the system's set. Null when it cannot be read.
Handle ReadDataText(win::HDDEDATA data) {
    win::DWORD size = 0;
    const win::BYTE* bytes = win::DdeAccessData(data, &size);
    if (bytes == nullptr) return nullptr;
    // Set up only after the access succeeded, so that the two calls stay paired on each return
    // below.
    ScopeExit unaccess([data] { win::DdeUnaccessData(data); });
    // The block may be larger than its text: for "abc", a zero and four more bytes, size is 8 and
    // length 3. Without a zero the whole block is taken.
    const void* zero = std::memchr(bytes, 0, size);
    const uint32_t length = zero != nullptr ? uint32_t(static_cast<const win::BYTE*>(zero) - bytes) : size;
    OwnedHandle text(AllocHandle(length));
    if (!text) return nullptr;
    if (length > 0) std::memcpy(HandleData(text.get()), bytes, length);
    int32_t status = 0;
    ConvertLineEnds(0, text.get(), true, &status);
    // Ownership passes to the caller.
    return text.release();
}

// The bytes of a text to send: a copy, line ends converted when asked, and
// a closing zero.
OwnedHandle WireText(Handle text, bool convertLineEnds, int32_t* error) {
    // Works on a copy, so the script's own text is not altered. A null text is sent as an empty
    // one, a single zero byte.
    OwnedHandle copy(text != nullptr ? DuplicateHandle(text) : AllocHandle(0));
    *error = kErrDdeMemory;
    // The error is set beforehand, so the early returns below need only hand back an empty handle;
    // it is cleared once everything has worked.
    if (!copy) return copy;
    if (convertLineEnds) {
        int32_t status = 0;
        ConvertLineEnds(0, copy.get(), false, &status);
        if (status != kLineEndsConverted) return OwnedHandle();
    }
    // Measured after the line ends were converted, since that may change the size. Three bytes of
    // text become four, with the zero at index 3.
    const uint32_t n = GetHandleSize(copy.get());
    if (!ResizeHandle(copy.get(), n + 1)) return OwnedHandle();
    static_cast<unsigned char*>(HandleData(copy.get()))[n] = 0;
    *error = 0;
    return copy;
}

// A script time-out of 0 means not waiting: the call returns at once and the outcome comes later
// through the callback.
win::DWORD TimeOutOrAsync(uint32_t timeOut) { return timeOut == 0 ? win::TIMEOUT_ASYNC : timeOut; }

// A name as it may stand inside a quoted message parameter: a quote or a
// line end would end the literal and let the rest be read as script.
std::string Quoted(std::string name) {
    // A topic such as a"b becomes "ab" with its outer quotes.
    std::erase_if(name, [](char c) { return c == '"' || c == '\r' || c == '\n' || c == '\0'; });
    return "\"" + name + "\"";
}

// The message to this card: "name id,success,"topic","item"", the id and
// the success word only when there are any.
void SendDdeAckMessage(const char* name, win::DWORD transaction, const char* success, const std::string& topic,
                       const std::string& item) {
    // For transaction 7 with success "true", topic Data and item Total the parameters read
    // 7,true,"Data","Total". A link passes 0 and null, which leaves just the quoted names.
    std::string parameters;
    if (transaction != 0) parameters += std::to_string(transaction) + ",";
    if (success != nullptr) parameters += std::string(success) + ",";
    parameters += Quoted(topic);
    if (!item.empty()) parameters += "," + Quoted(item);
    SendMessageText(name, parameters);
    // Nobody above the main loop reports what the handler raised.
    if (HasPendingError()) ReportPendingError();
}

// False means that the data could not be read; the variable is then untouched and the callers send
// no message.
bool StoreDdeData(win::HDDEDATA data) {
    Handle text = ReadDataText(data);
    if (text == nullptr) return false;
    SetVariableFromHandle(kDdeDataVariable, text, true);
    return true;
}

// Data comes along only for a hot link. A warm link was started with XTYPF_NODATA, so null data
// here is a plain notice that the item changed.
void OnDdeAdviseData(win::HSZ topic, win::HSZ item, win::HDDEDATA data) {
    if (data != nullptr && !StoreDdeData(data)) return;
    SendDdeAckMessage(data != nullptr ? "hotlink" : "warmlink", 0, nullptr, QueryName(topic), QueryName(item));
}

void OnDdeTransactionComplete(win::HSZ topic, win::HSZ item, win::HDDEDATA data, win::HCONV conversation,
                              win::DWORD transaction) {
    win::CONVINFO info;
    // The callback reports only that some transaction finished; the information kept for its id
    // tells which kind it was.
    if (win::DdeQueryConvInfo(conversation, transaction, &info) == 0) return;
    const char* success = data != nullptr ? "true" : "false";
    const char* name = nullptr;
    if (win::DdeTypeIs(info.wType, win::XTYP_REQUEST)) {
        // A failed request has null data and still sends its message, with "false". Only data that
        // arrived but cannot be read suppresses it.
        if (data != nullptr && !StoreDdeData(data)) return;
        name = "ddeackrequest";
    } else if (win::DdeTypeIs(info.wType, win::XTYP_POKE)) {
        name = "ddeackpoke";
    } else if (win::DdeTypeIs(info.wType, win::XTYP_EXECUTE)) {
        name = "ddeackexecute";
    } else {
        return;
    }
    SendDdeAckMessage(name, transaction, success, QueryName(topic), QueryName(item));
}

win::HDDEDATA DdeClientCallback(win::UINT type, win::UINT, win::HCONV conversation, win::HSZ topic, win::HSZ item,
                                win::HDDEDATA data, win::DWORD data1, win::DWORD) {
    if (type == win::XTYP_ADVDATA) {
        OnDdeAdviseData(topic, item, data);
        // Links are started with XTYPF_ACKREQ, so the server waits for this answer before it sends
        // the next change.
        return reinterpret_cast<win::HDDEDATA>(win::DDE_FACK);
    }
    // For this type data1 carries the transaction id, the same number the asynchronous calls gave
    // the script.
    if (type == win::XTYP_XACT_COMPLETE) OnDdeTransactionComplete(topic, item, data, conversation, data1);
    return nullptr;
}

void DdeExitProcedure(uintptr_t) { DdeClientExit(); }

}  // namespace

// The time-out codes of the separate transaction kinds fold into one script error. Any code not
// listed, DMLERR_NO_ERROR included, becomes the general DDE error.
int32_t DdeErrorToScriptError(uint32_t code) {
    switch (code) {
    case win::DMLERR_ADVACKTIMEOUT:
    case win::DMLERR_DATAACKTIMEOUT:
    case win::DMLERR_EXECACKTIMEOUT:
    case win::DMLERR_POKEACKTIMEOUT:
    case win::DMLERR_UNADVACKTIMEOUT: return kErrDdeTimeOut;
    case win::DMLERR_BUSY: return kErrDdeServerBusy;
    case win::DMLERR_MEMORY_ERROR: return kErrDdeMemory;
    case win::DMLERR_NO_CONV_ESTABLISHED: return kErrDdeNoConversation;
    default: return kErrDdeError;
    }
}

int32_t DdeClientInit() {
    // Calling it again while active is no error and starts no second instance.
    if (g_instance != 0) return 0;
    win::DWORD instance = 0;
    if (win::DdeInitialize(&instance, &DdeClientCallback, win::APPCMD_CLIENTONLY, 0) != win::DMLERR_NO_ERROR)
        return kErrDdeCannotInitialize;
    // Stored only on success, so a failed start leaves the client inactive and can be tried again.
    g_instance = instance;
    if (!g_exitHookRegistered) {
        g_exitHookRegistered = true;
        AddExitProc(&DdeExitProcedure, 0);
    }
    return 0;
}

void DdeClientExit() {
    // Both a scope and the exit procedure may end the client, so a second call finds 0 and does
    // nothing.
    if (g_instance == 0) return;
    // Also ends conversations that are still open, so their numbers must not be used afterwards.
    win::DdeUninitialize(g_instance);
    g_instance = 0;
}

bool IsDdeClientActive() { return g_instance != 0; }

// The conversation is written only on success. It is handed out as a plain number, which the other
// calls cast back to a conversation handle.
int32_t DdeOpenConversation(const unsigned char* service, const unsigned char* topic, int32_t* conversation) {
    StringHandle serviceName(service), topicName(topic);
    const win::HCONV c = win::DdeConnect(g_instance, serviceName.get(), topicName.get(), nullptr);
    if (c == 0) return LastError();
    *conversation = int32_t(c);
    return 0;
}

int32_t DdeCloseConversation(int32_t conversation) {
    return win::DdeDisconnect(win::HCONV(conversation)) ? 0 : LastError();
}

int32_t DdeListServers(const unsigned char* service, const unsigned char* topic, OwnedHandle* text) {
    StringHandle serviceName(service), topicName(topic);
    const win::HCONVLIST list = win::DdeConnectList(g_instance, serviceName.get(), topicName.get(), 0, nullptr);
    if (list == 0) return LastError();
    // Listing really connects to each matching server, and this drops all those conversations
    // again.
    ScopeExit disconnect([list] { win::DdeDisconnectList(list); });
    std::string lines;
    // Starting from 0 gives the first conversation; passing the last one gives the next, until 0
    // ends the list.
    for (win::HCONV c = win::DdeQueryNextServer(list, 0); c != 0; c = win::DdeQueryNextServer(list, c)) {
        win::CONVINFO info;
        // Partners that cannot be described are left out and do not fail the whole list.
        if (win::DdeQueryConvInfo(c, win::QID_SYNC, &info) == 0 || info.hszSvcPartner == nullptr) continue;
        // The return goes before each line but the first, so the text has none at its end.
        if (!lines.empty()) lines += '\r';
        lines += QueryName(info.hszSvcPartner) + "," + QueryName(info.hszTopic) + "," + QueryName(info.hszItem);
    }
    text->reset(AllocHandle(uint32_t(lines.size())));
    if (!*text) return kErrDdeMemory;
    if (!lines.empty()) std::memcpy(HandleData(text->get()), lines.data(), lines.size());
    return 0;
}

// With a time-out the text is filled in and transaction is left alone. With 0 only the transaction
// id is set, so the pointer must be valid then, and the text arrives later in ddedata.
int32_t DdeRequestItem(int32_t conversation, const unsigned char* item, uint32_t timeOut, OwnedHandle* text,
                       uint32_t* transaction) {
    StringHandle itemName(item);
    if (itemName.get() == nullptr) return LastError();
    win::DWORD result = 0;
    win::HDDEDATA data = win::DdeClientTransaction(nullptr, 0, win::HCONV(conversation), itemName.get(), win::CF_TEXT,
                                                   win::XTYP_REQUEST, TimeOutOrAsync(timeOut), &result);
    if (data == nullptr) return LastError();
    // In the asynchronous case the returned value is only a sign of success, not a data handle, so
    // it must be neither read nor freed.
    if (timeOut == 0) {
        *transaction = result;
        return 0;
    }
    // A synchronous request hands its data to the caller, who has to free it.
    ScopeExit free([data] { win::DdeFreeDataHandle(data); });
    text->reset(ReadDataText(data));
    return *text ? 0 : kErrDdeMemory;
}

int32_t DdePokeItem(int32_t conversation, const unsigned char* item, Handle text, uint32_t timeOut,
                    uint32_t* transaction) {
    StringHandle itemName(item);
    if (itemName.get() == nullptr) return LastError();
    int32_t error = 0;
    OwnedHandle bytes = WireText(text, true, &error);
    if (error != 0) return error;
    win::DWORD result = 0;
    // Keeps the bytes in place while the transaction uses the pointer taken from the handle.
    HandleLock lock(bytes.get());
    // The size passed includes the closing zero that WireText added.
    if (win::DdeClientTransaction(static_cast<const win::BYTE*>(HandleData(bytes.get())), GetHandleSize(bytes.get()),
                                  win::HCONV(conversation), itemName.get(), win::CF_TEXT, win::XTYP_POKE,
                                  TimeOutOrAsync(timeOut), &result) == nullptr)
        return LastError();
    if (timeOut == 0 && transaction != nullptr) *transaction = result;
    return 0;
}

int32_t DdeExecuteCommand(int32_t conversation, Handle command, uint32_t timeOut, uint32_t* transaction) {
    int32_t error = 0;
    // Commands keep their line ends as written.
    OwnedHandle bytes = WireText(command, false, &error);
    if (error != 0) return error;
    win::HDDEDATA data = win::DdeCreateDataHandle(g_instance, static_cast<const win::BYTE*>(HandleData(bytes.get())),
                                                  GetHandleSize(bytes.get()), 0, nullptr, win::CF_TEXT, 0);
    if (data == nullptr) return LastError();
    win::DWORD result = 0;
    // The length 0xFFFFFFFF tells DDEML that the first argument is a data handle and not a pointer
    // to bytes. An execute has no item, hence the null name.
    if (win::DdeClientTransaction(reinterpret_cast<const win::BYTE*>(data), 0xFFFFFFFF, win::HCONV(conversation),
                                  nullptr, win::CF_TEXT, win::XTYP_EXECUTE, TimeOutOrAsync(timeOut),
                                  &result) == nullptr)
        return LastError();
    if (timeOut == 0 && transaction != nullptr) *transaction = result;
    return 0;
}

int32_t DdeStartAdvise(int32_t conversation, const unsigned char* item, bool hot) {
    StringHandle itemName(item);
    if (itemName.get() == nullptr) return LastError();
    // Both kinds ask for acknowledgement; only the warm link holds the data back, which leads to
    // "warmlink" instead of "hotlink" in OnDdeAdviseData.
    const win::UINT type = win::XTYP_ADVSTART | win::XTYPF_ACKREQ | (hot ? 0 : win::XTYPF_NODATA);
    if (win::DdeClientTransaction(nullptr, 0, win::HCONV(conversation), itemName.get(), win::CF_TEXT, type,
                                  kAdviseTimeOutMs, nullptr) == nullptr)
        return LastError();
    return 0;
}

int32_t DdeStopAdvise(int32_t conversation, const unsigned char* item) {
    StringHandle itemName(item);
    if (itemName.get() == nullptr) return LastError();
    // The partner's answer is not reported: the link is gone on this side either way.
    win::DdeClientTransaction(nullptr, 0, win::HCONV(conversation), itemName.get(), win::CF_TEXT, win::XTYP_ADVSTOP,
                              kAdviseTimeOutMs, nullptr);
    return 0;
}

// The installed source comes first, then the application object if it understands the selector,
// then the default. The answer may be 0, which the transaction calls take as asynchronous.
uint32_t GetDdeTimeOut() {
    if (g_timeOutSource != nullptr) return g_timeOutSource();
    Retained<> application(GetApplicationObject());
    if (application.get() == nullptr || !_GTN_UNDERSTANDS(application.get(), kSelGetTimeOut)) return kDefaultTimeOutMs;
    return uint32_t(Send<intptr_t()>(application.get(), kSelGetTimeOut));
}

void SetDdeTimeOutSource(uint32_t (*source)()) { g_timeOutSource = source; }

// For callers that need the answer before they go on: a setting of 0 becomes 1000 ms here, so the
// call never turns asynchronous.
uint32_t GetDdeWaitOrDefault() {
    const uint32_t timeOut = GetDdeTimeOut();
    return timeOut == 0 ? kDefaultTimeOutMs : timeOut;
}

DdeClientScope::DdeClientScope() {
    // An outer scope or an earlier start already runs the client; started_ then stays unset and
    // this scope will not end it.
    if (IsDdeClientActive()) return;
    error_ = DdeClientInit();
    started_ = error_ == 0;
}

DdeClientScope::~DdeClientScope() {
    if (started_) DdeClientExit();
}

// error_ also records whether there is a conversation to close: the destructor disconnects only
// when it is 0.
DdeConversationScope::DdeConversationScope(const unsigned char* service, const unsigned char* topic)
    : error_(DdeOpenConversation(service, topic, &conversation_)) {}

DdeConversationScope::~DdeConversationScope() {
    if (error_ == 0) DdeCloseConversation(conversation_);
}

bool PollDdeClient() {
    // Delivered before the question below, so that the answer takes in whatever the callbacks
    // changed.
    win::DeliverDdeCallbacks();
    return win::DdeConversationsOpen();
}
