// The DDE management calls for clients, over the socket wire of
// dde_transport.h: instances, string and data handles, conversations and
// their lists, and transactions, synchronous (waiting with a time-out) or
// asynchronous.
//
// Callbacks (advise data, completed asynchronous transactions, a partner
// that went away) never run inside one of these calls: what arrives while a
// transaction waits is queued, and DeliverDdeCallbacks, which the program's
// main loop calls, hands the queue to the instances' callbacks one by one. A
// callback may itself make DDE calls; a nested delivery does nothing.
#pragma once
#include <cstdint>

#include "platform/gfx/gdi_types.h"

namespace win {

struct DdeStringObject;
struct DdeDataObject;
using HSZ = DdeStringObject*;
using HDDEDATA = DdeDataObject*;
// Conversations and lists are numbers (above 0 and below 2^31), as scripts hold them.
using HCONV = DWORD;
using HCONVLIST = DWORD;

using PFNCALLBACK = HDDEDATA (*)(UINT type, UINT format, HCONV conversation, HSZ topic, HSZ item, HDDEDATA data,
                                 DWORD data1, DWORD data2);

inline constexpr int CP_WINANSI = 1004;
inline constexpr UINT CF_TEXT = 1;
inline constexpr DWORD APPCMD_CLIENTONLY = 0x10;
inline constexpr DWORD TIMEOUT_ASYNC = 0xFFFFFFFF;
inline constexpr DWORD QID_SYNC = 0xFFFFFFFF;
// A data handle returned for "done" where no data travels.
inline HDDEDATA DdeTrueHandle() { return reinterpret_cast<HDDEDATA>(uintptr_t(1)); }

// Transaction types and their flag bits.
inline constexpr UINT XTYPF_NOBLOCK = 0x0002;
inline constexpr UINT XTYPF_NODATA = 0x0004;
inline constexpr UINT XTYPF_ACKREQ = 0x0008;
inline constexpr UINT XTYP_ADVSTART = 0x1030;
inline constexpr UINT XTYP_CONNECT = 0x1062;
inline constexpr UINT XTYP_ADVDATA = 0x4010;
inline constexpr UINT XTYP_EXECUTE = 0x4050;
inline constexpr UINT XTYP_POKE = 0x4090;
inline constexpr UINT XTYP_ADVSTOP = 0x8040;
inline constexpr UINT XTYP_XACT_COMPLETE = 0x8080;
inline constexpr UINT XTYP_DISCONNECT = 0x80C2;
inline constexpr UINT XTYP_REQUEST = 0x20B0;
inline constexpr UINT XTYP_WILDCONNECT = 0x20E2;
inline constexpr UINT XTYP_MASK = 0x00F0;
// Whether a type (with its flag bits) is the transaction of `base`.
inline constexpr bool DdeTypeIs(UINT type, UINT base) { return (type & XTYP_MASK) == (base & XTYP_MASK); }

// Callback answers.
inline constexpr uintptr_t DDE_FACK = 0x8000;
inline constexpr uintptr_t DDE_FBUSY = 0x4000;
inline constexpr uintptr_t DDE_FNOTPROCESSED = 0;

// Errors (DdeGetLastError, DdeInitialize).
inline constexpr UINT DMLERR_NO_ERROR = 0;
inline constexpr UINT DMLERR_ADVACKTIMEOUT = 0x4000;
inline constexpr UINT DMLERR_BUSY = 0x4001;
inline constexpr UINT DMLERR_DATAACKTIMEOUT = 0x4002;
inline constexpr UINT DMLERR_DLL_NOT_INITIALIZED = 0x4003;
inline constexpr UINT DMLERR_DLL_USAGE = 0x4004;
inline constexpr UINT DMLERR_EXECACKTIMEOUT = 0x4005;
inline constexpr UINT DMLERR_INVALIDPARAMETER = 0x4006;
inline constexpr UINT DMLERR_LOW_MEMORY = 0x4007;
inline constexpr UINT DMLERR_MEMORY_ERROR = 0x4008;
inline constexpr UINT DMLERR_NOTPROCESSED = 0x4009;
inline constexpr UINT DMLERR_NO_CONV_ESTABLISHED = 0x400A;
inline constexpr UINT DMLERR_POKEACKTIMEOUT = 0x400B;
inline constexpr UINT DMLERR_POSTMSG_FAILED = 0x400C;
inline constexpr UINT DMLERR_REENTRANCY = 0x400D;
inline constexpr UINT DMLERR_SERVER_DIED = 0x400E;
inline constexpr UINT DMLERR_SYS_ERROR = 0x400F;
inline constexpr UINT DMLERR_UNADVACKTIMEOUT = 0x4010;
inline constexpr UINT DMLERR_UNFOUND_QUEUE_ID = 0x4011;

// What DdeQueryConvInfo tells: for QID_SYNC the conversation itself, for an
// asynchronous transaction's id that transaction (its type and item) while
// it waits or its completion is being delivered. The string handles belong
// to the conversation.
struct CONVINFO {
    DWORD cb = sizeof(CONVINFO);
    HCONV hConvPartner = 0;
    HSZ hszSvcPartner = nullptr;
    HSZ hszServiceReq = nullptr;
    HSZ hszTopic = nullptr;
    HSZ hszItem = nullptr;
    UINT wFmt = 0;
    UINT wType = 0;
    UINT wStatus = 0;
    UINT wLastError = 0;
    HCONVLIST hConvList = 0;
};

// Only client instances (APPCMD_CLIENTONLY) are served. DMLERR_SYS_ERROR when
// the socket folder is not safe to use.
UINT DdeInitialize(DWORD* instance, PFNCALLBACK callback, DWORD command, DWORD reserved);
// Ends the instance's conversations and frees its handles.
BOOL DdeUninitialize(DWORD instance);

// Names of at most 255 characters; null or empty gives no handle.
HSZ DdeCreateStringHandle(DWORD instance, const char* text, int codePage);
BOOL DdeFreeStringHandle(DWORD instance, HSZ name);
// The text's length; with a buffer at most max - 1 characters and a zero.
DWORD DdeQueryString(DWORD instance, HSZ name, char* buffer, DWORD max, int codePage);

// A conversation with the service (none: the first that takes the topic) on
// the topic (none: the service's first topic).
HCONV DdeConnect(DWORD instance, HSZ service, HSZ topic, const void* context);
BOOL DdeDisconnect(HCONV conversation);
// One conversation per service and topic that answer (none: any of each).
HCONVLIST DdeConnectList(DWORD instance, HSZ service, HSZ topic, HCONVLIST previous, const void* context);
HCONV DdeQueryNextServer(HCONVLIST list, HCONV previous);
BOOL DdeDisconnectList(HCONVLIST list);
UINT DdeQueryConvInfo(HCONV conversation, DWORD transaction, CONVINFO* info);

// data/length: the bytes to send, or a data handle with length 0xFFFFFFFF
// (taken over and freed). A synchronous request answers a new data handle;
// the other synchronous transactions DdeTrueHandle. With TIMEOUT_ASYNC the
// answer is DdeTrueHandle and *result the transaction id. Failure: null and
// the instance's last error.
HDDEDATA DdeClientTransaction(const BYTE* data, DWORD length, HCONV conversation, HSZ item, UINT format, UINT type,
                              DWORD timeout, DWORD* result);
HDDEDATA DdeCreateDataHandle(DWORD instance, const BYTE* source, DWORD length, DWORD offset, HSZ item, UINT format,
                             UINT command);
BYTE* DdeAccessData(HDDEDATA data, DWORD* size);
BOOL DdeUnaccessData(HDDEDATA data);
BOOL DdeFreeDataHandle(HDDEDATA data);
// The last error, which is then cleared.
UINT DdeGetLastError(DWORD instance);

// Hands what has arrived to the callbacks (see above).
void DeliverDdeCallbacks();
// Whether any instance has a conversation open (the main loop then keeps
// looking even while the program is inactive).
bool DdeConversationsOpen();

}  // namespace win
