// The DDE wire (frames, the socket folder) and the client calls against the
// test server.
#include "platform/sys/dde.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/sys/dde_transport.h"
#include "support/dde_server_process.h"

using namespace win;

namespace {

// Writes each byte as two lower-case digits, high half first, so a failed comparison prints
// something readable. The loop variable is unsigned because a plain char may be signed, and a byte
// such as 0x80 would then give a negative index into kDigits.
std::string Hex(const std::string& bytes) {
    static const char kDigits[] = "0123456789abcdef";
    std::string out;
    for (unsigned char c : bytes) {
        out += kDigits[c >> 4];
        out += kDigits[c & 15];
    }
    return out;
}

// The frame shared by the frame tests. The item takes two bytes and the data five: a, CR, LF, b
// and a NUL. The NUL is added separately because a std::string built from a literal stops at the
// first one.
DdeFrame SampleFrame() {
    DdeFrame f;
    f.kind = DdeFrameKind::Reply;
    f.type = uint16_t(XTYP_POKE);
    f.status = kDdeAck;
    f.format = uint16_t(CF_TEXT);
    // Four different bytes, so that a wrong byte order shows: on the wire they must read 04 03 02
    // 01.
    f.transaction = 0x01020304;
    f.item = "It";
    f.data = std::string("a\r\nb") + '\0';
    return f;
}

TEST(DdeFrameTest, EncodesTheKnownBytes) {
    std::string bytes;
    ASSERT_TRUE(EncodeDdeFrame(SampleFrame(), &bytes));
    // Pins the layout byte by byte. Numbers go least significant byte first, so 0x4090 becomes
    // 9040. The item length takes two bytes and the data length four, which makes a header of 22
    // bytes; the item and the data follow without padding.
    EXPECT_EQ(Hex(bytes),
              "4c444445"       // LDDE
              "01" "02"        // version, reply
              "9040" "0080"    // poke, acknowledged
              "0100"           // text
              "04030201"       // transaction
              "0200" "05000000"
              "4974"           // It
              "610d0a6200");
    EXPECT_EQ(bytes.size(), kDdeFrameHeaderSize + 2 + 5);
}

TEST(DdeFrameTest, DecodesWhatItEncodes) {
    std::string bytes;
    ASSERT_TRUE(EncodeDdeFrame(SampleFrame(), &bytes));
    // Stands for the start of a next frame. The decoder must stop where the header's lengths end
    // and leave these four bytes out of the count in used.
    bytes += "tail";
    DdeFrame back;
    size_t used = 0;
    ASSERT_EQ(DecodeDdeFrame(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), &back, &used),
              DdeFrameError::None);
    EXPECT_EQ(used, bytes.size() - 4);
    EXPECT_EQ(back.kind, DdeFrameKind::Reply);
    EXPECT_EQ(back.type, XTYP_POKE);
    EXPECT_EQ(back.status, kDdeAck);
    EXPECT_EQ(back.transaction, 0x01020304u);
    EXPECT_EQ(back.item, "It");
    EXPECT_EQ(back.data, std::string("a\r\nb") + '\0');
}

TEST(DdeFrameTest, RefusesFramesBeyondTheLimits) {
    DdeFrame f = SampleFrame();
    std::string bytes;
    f.item.assign(kDdeMaxItemLength + 1, 'x');
    EXPECT_FALSE(EncodeDdeFrame(f, &bytes));
    // A short item again, so that the second refusal can only come from the data length.
    f.item = "x";
    f.data.assign(kDdeMaxDataLength + 1, 'x');
    EXPECT_FALSE(EncodeDdeFrame(f, &bytes));
    // No open descriptor has the number -1, so the send has to report failure.
    EXPECT_FALSE(DdeSendFrame(-1, SampleFrame(), 10));
}

TEST(DdeFrameTest, TellsDamagedHeaders) {
    std::string good;
    ASSERT_TRUE(EncodeDdeFrame(SampleFrame(), &good));
    // Each case overwrites one header field of a good frame: magic at 0, version at 4, kind at 5,
    // item length at 16, data length at 18. Bytes holding a NUL carry an explicit length, or the
    // string would end there. The last case reads as 0x00400001, which is 4194305.
    struct Case {
        size_t offset;
        std::string bytes;
        DdeFrameError expected;
    } cases[] = {
        {0, "X", DdeFrameError::BadMagic},
        {4, std::string(1, '\x02'), DdeFrameError::BadVersion},
        {5, std::string(1, '\x07'), DdeFrameError::BadKind},
        {16, std::string("\x00\x01", 2), DdeFrameError::ItemTooLong},     // 256
        {18, std::string("\x01\x00\x40\x00", 4), DdeFrameError::DataTooLong},
    };
    for (const Case& c : cases) {
        std::string bytes = good;
        bytes.replace(c.offset, c.bytes.size(), c.bytes);
        DdeFrame f;
        size_t used = 0;
        EXPECT_EQ(DecodeDdeFrame(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), &f, &used), c.expected)
            << c.offset;
    }
    // A frame cut short waits for more; a wrong start is told at once.
    DdeFrame f;
    size_t used = 0;
    EXPECT_EQ(DecodeDdeFrame(reinterpret_cast<const uint8_t*>(good.data()), good.size() - 1, &f, &used),
              DdeFrameError::NeedMore);
    // Ten bytes do not reach the length fields, so the decoder cannot yet know how long the frame
    // is.
    EXPECT_EQ(DecodeDdeFrame(reinterpret_cast<const uint8_t*>(good.data()), 10, &f, &used), DdeFrameError::NeedMore);
    // The magic is compared as far as it has arrived: the third byte already differs, so waiting
    // for more would be pointless.
    EXPECT_EQ(DecodeDdeFrame(reinterpret_cast<const uint8_t*>("LDX"), 3, &f, &used), DdeFrameError::BadMagic);
}

TEST(DdeFrameTest, TheReaderCutsFramesAndStopsAtDamage) {
    std::string one, two;
    ASSERT_TRUE(EncodeDdeFrame(SampleFrame(), &one));
    DdeFrame second = SampleFrame();
    second.item = "other";
    ASSERT_TRUE(EncodeDdeFrame(second, &two));
    const std::string stream = one + two;
    DdeFrameReader reader;
    DdeFrame f;
    // Five bytes hold just the magic and the version. The reader must keep them, because the
    // second Append continues in the middle of the header and brings the rest of both frames at
    // once.
    reader.Append(stream.data(), 5);
    EXPECT_FALSE(reader.Next(&f));
    reader.Append(stream.data() + 5, stream.size() - 5);
    ASSERT_TRUE(reader.Next(&f));
    EXPECT_EQ(f.item, "It");
    ASSERT_TRUE(reader.Next(&f));
    EXPECT_EQ(f.item, "other");
    EXPECT_FALSE(reader.Next(&f));
    reader.Append("garbage and more garbage", 24);
    EXPECT_FALSE(reader.Next(&f));
    // Next answers false for too few bytes as well as for broken ones; Damaged tells the two
    // apart.
    EXPECT_TRUE(reader.Damaged());
}

TEST(DdeSocketFolderTest, IsPrivateAndRefusedWhenOpenOrALink) {
    DdeSocketScope scope;
    std::string error;
    const std::string folder = DdeSocketFolder(&error);
    ASSERT_EQ(folder, scope.path() + "/lumbra-dde") << error;
    // The struct keyword is needed because stat is also the name of the function called below.
    struct stat info {};
    ASSERT_EQ(stat(folder.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    // Others may now list the folder. The call must refuse it with an empty path and a reason, not
    // hand it out because it already exists.
    chmod(folder.c_str(), 0755);
    EXPECT_EQ(DdeSocketFolder(&error), "");
    EXPECT_NE(error.find("open to other users"), std::string::npos);
    DWORD instance = 0;
    // The same refusal has to reach the client calls: no instance can be opened while the folder
    // is open to others.
    EXPECT_EQ(DdeInitialize(&instance, [](UINT, UINT, HCONV, HSZ, HSZ, HDDEDATA, DWORD, DWORD) -> HDDEDATA {
                  return nullptr;
              }, APPCMD_CLIENTONLY, 0),
              DMLERR_SYS_ERROR);
    // The real folder has to go before a link can take its name. The link leads to a true folder,
    // so the expected "not a folder" shows that the link itself is examined and not its target.
    std::filesystem::remove_all(folder);
    std::filesystem::create_directory(scope.path() + "/elsewhere");
    std::filesystem::create_directory_symlink(scope.path() + "/elsewhere", folder);
    EXPECT_EQ(DdeSocketFolder(&error), "");
    EXPECT_NE(error.find("not a folder"), std::string::npos);
}

// A service name becomes a single file name. "My Server/1" loses its capitals, the space turns
// into %20 and the slash into %2f, so it cannot name a subfolder. Of two dots just the leading one
// is escaped, and an empty name gives no file name at all.
TEST(DdeSocketFolderTest, NamesSocketsByTheLowerCasedService) {
    EXPECT_EQ(DdeSocketFileName("LumbraTest"), "lumbratest.sock");
    EXPECT_EQ(DdeSocketFileName("My Server/1"), "my%20server%2f1.sock");
    EXPECT_EQ(DdeSocketFileName(".."), "%2e..sock");
    EXPECT_EQ(DdeSocketFileName(""), "");
}

// ---- The client calls against the test server ----------------------------------------

struct Seen {
    UINT type;
    HCONV conversation;
    std::string topic, item, data;
    // Tells a callback without a data handle from one with an empty block, since data is empty in
    // both cases.
    bool hasData;
    // The callback's first extra value; for XTYP_XACT_COMPLETE it is the id that the asynchronous
    // call gave out.
    DWORD transaction;
};
// Global because the DDE callback is a plain function with no pointer to the fixture. SetUp
// empties it for each test.
std::vector<Seen> g_seen;
DWORD g_instance = 0;

// Returns the text behind a string handle. The buffer is large enough because
// DdeCreateStringHandle refuses 256 characters, as DdeInstanceTest checks, which leaves at most
// 255 and the NUL.
std::string QueryString(HSZ name) {
    char buffer[256];
    DdeQueryString(g_instance, name, buffer, sizeof(buffer), CP_WINANSI);
    return buffer;
}

// Turns the handles into text and bytes during the call, so the tests can read g_seen later
// without relying on handles that may be gone by then.
HDDEDATA Callback(UINT type, UINT, HCONV conversation, HSZ topic, HSZ item, HDDEDATA data, DWORD data1, DWORD) {
    Seen s{type, conversation, QueryString(topic), item != nullptr ? QueryString(item) : "", "", data != nullptr,
           data1};
    // DdeTrueHandle is a mere sign of success with no block behind it, so it counts as data but
    // must not be opened.
    if (data != nullptr && data != DdeTrueHandle()) {
        DWORD size = 0;
        BYTE* bytes = DdeAccessData(data, &size);
        s.data.assign(reinterpret_cast<char*>(bytes), size);
        DdeUnaccessData(data);
    }
    g_seen.push_back(s);
    // The acknowledgement that links started with XTYPF_ACKREQ ask for.
    return reinterpret_cast<HDDEDATA>(DDE_FACK);
}

// Gives each test its own socket folder, server process and client instance. Arrivals collect in
// g_seen when a test delivers them, so a test decides when to look.
class DdeClientCallsTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_seen.clear();
        ASSERT_TRUE(server_.listening());
        // Starts the call from no instance, not from the handle that the previous test closed.
        g_instance = 0;
        ASSERT_EQ(DdeInitialize(&g_instance, &Callback, APPCMD_CLIENTONLY, 0), DMLERR_NO_ERROR);
    }
    // Some tests leave conversations and advise links open, so closing the instance must succeed
    // with them too.
    void TearDown() override { EXPECT_TRUE(DdeUninitialize(g_instance)); }
    // The caller owns the handle and gives it back with DdeFreeStringHandle.
    HSZ Name(const char* text) { return DdeCreateStringHandle(g_instance, text, CP_WINANSI); }
    // Returns 0 on failure, with the reason left for DdeGetLastError. The default service is in
    // lower case while the server calls itself LumbraTest, so each such connect also relies on
    // names matching without regard to case. The conversation does not need the two string handles
    // afterwards.
    HCONV Connect(const char* service = "lumbratest", const char* topic = "Data") {
        HSZ s = Name(service), t = Name(topic);
        HCONV c = DdeConnect(g_instance, s, t, nullptr);
        DdeFreeStringHandle(g_instance, s);
        DdeFreeStringHandle(g_instance, t);
        return c;
    }
    // Makes a synchronous request and returns the bytes with their closing NUL, which is why the
    // expected strings add one. A failure comes back as "error " and the code, so one comparison
    // covers both outcomes.
    std::string Request(HCONV c, const char* item, DWORD timeout = 2000) {
        HSZ i = Name(item);
        HDDEDATA data = DdeClientTransaction(nullptr, 0, c, i, CF_TEXT, XTYP_REQUEST, timeout, nullptr);
        DdeFreeStringHandle(g_instance, i);
        if (data == nullptr) return "error " + std::to_string(DdeGetLastError(g_instance));
        DWORD size = 0;
        std::string text(reinterpret_cast<char*>(DdeAccessData(data, &size)), 0);
        // C++ does not fix which argument is evaluated first, so size may be read before this call
        // fills it. The call above has already set it, and both orders give the same length.
        text.assign(reinterpret_cast<char*>(DdeAccessData(data, &size)), size);
        DdeFreeDataHandle(data);
        return text;
    }
    // Until the callbacks have seen n arrivals (a few seconds at most).
    void DeliverUntil(size_t n) {
        // Running out of rounds is no failure here, so callers check the size of g_seen
        // themselves. One delivery can bring several callbacks, so the count may also pass n.
        for (int i = 0; i < 1000 && g_seen.size() < n; ++i) {
            DdeWaitReadable({}, 10);
            DeliverDdeCallbacks();
        }
    }

    // Declared before the server, so the folder is in place when the server starts and is removed
    // after the server has ended.
    DdeSocketScope scope_;
    DdeServerProcess server_{{"--topic", "Data", "--topic", "System", "--delay", "600"}};
};

TEST_F(DdeClientCallsTest, RequestsPokesAndRefusals) {
    HCONV c = Connect();
    ASSERT_NE(c, 0u);
    EXPECT_EQ(Request(c, "greeting"), std::string("hello") + '\0');
    HSZ item = Name("kept");
    const char poke[] = "x\r\ny";
    // The size includes the NUL, so five bytes are sent. A successful poke answers with
    // DdeTrueHandle, which is not a block to free.
    EXPECT_EQ(DdeClientTransaction(reinterpret_cast<const BYTE*>(poke), sizeof(poke), c, item, CF_TEXT, XTYP_POKE,
                                   2000, nullptr),
              DdeTrueHandle());
    EXPECT_EQ(Request(c, "kept"), std::string("x\r\ny") + '\0');
    // The server shows the poked bytes as digits: 78, 0D, 0A, 79 and 00. The line end and the NUL
    // have travelled unchanged.
    EXPECT_EQ(Request(c, "rawpoke"), std::string("780D0A7900") + '\0');
    EXPECT_EQ(Request(c, "missing"), "error " + std::to_string(DMLERR_NOTPROCESSED));
    EXPECT_EQ(Request(c, "busy"), "error " + std::to_string(DMLERR_BUSY));
    // The wait of 100 is shorter than the server takes for this item, so the client gives up with
    // an answer still on its way.
    EXPECT_EQ(Request(c, "slow", 100), "error " + std::to_string(DMLERR_DATAACKTIMEOUT));
    // The late answer to the abandoned request is dropped, not taken for the next one.
    EXPECT_EQ(Request(c, "greeting"), std::string("hello") + '\0');
    DdeFreeStringHandle(g_instance, item);
    EXPECT_TRUE(DdeDisconnect(c));
    EXPECT_EQ(DdeClientTransaction(nullptr, 0, c, nullptr, CF_TEXT, XTYP_REQUEST, 100, nullptr), nullptr);
    EXPECT_EQ(DdeGetLastError(g_instance), DMLERR_NO_CONV_ESTABLISHED);
    // Reading the last error clears it, so a second read in a row finds none.
    EXPECT_EQ(DdeGetLastError(g_instance), DMLERR_NO_ERROR);
}

// An unknown service and an unknown topic of a running one look the same to the client.
TEST_F(DdeClientCallsTest, NoSuchServiceOrTopic) {
    EXPECT_EQ(Connect("nobody"), 0u);
    EXPECT_EQ(DdeGetLastError(g_instance), DMLERR_NO_CONV_ESTABLISHED);
    EXPECT_EQ(Connect("lumbratest", "Elsewhere"), 0u);
    EXPECT_EQ(DdeGetLastError(g_instance), DMLERR_NO_CONV_ESTABLISHED);
}

TEST_F(DdeClientCallsTest, AsynchronousTransactionsCompleteThroughTheCallback) {
    HCONV c = Connect();
    ASSERT_NE(c, 0u);
    HSZ item = Name("greeting");
    DWORD id = 0;
    // With TIMEOUT_ASYNC the call returns at once with the success sign and an id; the data
    // follows in a callback that carries the same id.
    ASSERT_EQ(DdeClientTransaction(nullptr, 0, c, item, CF_TEXT, XTYP_REQUEST, TIMEOUT_ASYNC, &id), DdeTrueHandle());
    EXPECT_NE(id, 0u);
    CONVINFO info;
    ASSERT_NE(DdeQueryConvInfo(c, id, &info), 0u);
    EXPECT_EQ(info.wType, XTYP_REQUEST);
    EXPECT_EQ(QueryString(info.hszItem), "greeting");
    EXPECT_TRUE(g_seen.empty());   // nothing runs until the delivery
    DeliverUntil(1);
    ASSERT_EQ(g_seen.size(), 1u);
    EXPECT_EQ(g_seen[0].type, XTYP_XACT_COMPLETE);
    EXPECT_EQ(g_seen[0].transaction, id);
    EXPECT_EQ(g_seen[0].topic, "Data");
    EXPECT_EQ(g_seen[0].item, "greeting");
    EXPECT_EQ(g_seen[0].data, std::string("hello") + '\0');
    EXPECT_EQ(DdeQueryConvInfo(c, id, &info), 0u);   // done and forgotten
    DdeFreeStringHandle(g_instance, item);
}

// One conversation holds the links and the other changes the items. The hot link must bring the
// new value, the warm one, started with XTYPF_NODATA, just the news of a change. The pokes go out
// hot first, which fixes the order in g_seen.
TEST_F(DdeClientCallsTest, AdviseLinksBringDataOrNews) {
    HCONV c = Connect();
    HCONV other = Connect();
    ASSERT_NE(c, 0u);
    ASSERT_NE(other, 0u);
    HSZ hot = Name("hot"), warm = Name("warm");
    EXPECT_NE(DdeClientTransaction(nullptr, 0, c, hot, CF_TEXT, XTYP_ADVSTART | XTYPF_ACKREQ, 1000, nullptr), nullptr);
    EXPECT_NE(DdeClientTransaction(nullptr, 0, c, warm, CF_TEXT, XTYP_ADVSTART | XTYPF_NODATA | XTYPF_ACKREQ, 1000,
                                   nullptr),
              nullptr);
    const char value[] = "v1";
    DdeClientTransaction(reinterpret_cast<const BYTE*>(value), sizeof(value), other, hot, CF_TEXT, XTYP_POKE, 1000,
                         nullptr);
    DdeClientTransaction(reinterpret_cast<const BYTE*>(value), sizeof(value), other, warm, CF_TEXT, XTYP_POKE, 1000,
                         nullptr);
    DeliverUntil(2);
    ASSERT_EQ(g_seen.size(), 2u);
    EXPECT_EQ(g_seen[0].type, XTYP_ADVDATA);
    EXPECT_EQ(g_seen[0].item, "hot");
    EXPECT_EQ(g_seen[0].data, std::string("v1") + '\0');
    EXPECT_EQ(g_seen[1].item, "warm");
    EXPECT_FALSE(g_seen[1].hasData);
    EXPECT_NE(DdeClientTransaction(nullptr, 0, c, hot, CF_TEXT, XTYP_ADVSTOP, 1000, nullptr), nullptr);
    DdeFreeStringHandle(g_instance, hot);
    DdeFreeStringHandle(g_instance, warm);
}

// A partner that sends faster than the callbacks take it loses updates
// beyond the waiting limit; the program keeps its memory.
TEST_F(DdeClientCallsTest, AFloodOfAdviseDataIsCut) {
    HCONV c = Connect();
    ASSERT_NE(c, 0u);
    HSZ item = Name("tick");
    ASSERT_NE(DdeClientTransaction(nullptr, 0, c, item, CF_TEXT, XTYP_ADVSTART | XTYPF_ACKREQ, 1000, nullptr), nullptr);
    // Asks for more updates than the client keeps waiting. The execute gets a long timeout because
    // its answer follows all 5000.
    const char command[] = "flood tick 5000";
    // The answer comes after every update, so all of them wait when it is there.
    ASSERT_NE(DdeClientTransaction(reinterpret_cast<const BYTE*>(command), sizeof(command), c, nullptr, CF_TEXT,
                                   XTYP_EXECUTE, 10000, nullptr),
              nullptr);
    DeliverDdeCallbacks();
    EXPECT_EQ(g_seen.size(), 4096u);
    // The updates are numbered from 1, so a last value of 4096 shows that the oldest are kept and
    // the final 904 dropped.
    EXPECT_EQ(g_seen.back().data, std::string("4096") + '\0');
    DdeFreeStringHandle(g_instance, item);
}

TEST_F(DdeClientCallsTest, ADeadServerEndsItsConversations) {
    HCONV c = Connect();
    ASSERT_NE(c, 0u);
    server_.Kill();
    // The conversation existed before the kill, hence DMLERR_SERVER_DIED; a fresh connect below
    // fails with DMLERR_NO_CONV_ESTABLISHED instead.
    EXPECT_EQ(Request(c, "greeting"), "error " + std::to_string(DMLERR_SERVER_DIED));
    // Its socket file stays behind, and nobody answers there.
    EXPECT_EQ(Connect(), 0u);
    EXPECT_EQ(DdeGetLastError(g_instance), DMLERR_NO_CONV_ESTABLISHED);
}

TEST_F(DdeClientCallsTest, ListsEveryServiceAndTopic) {
    DdeServerProcess second({"--topic", "Only"}, "Second");
    ASSERT_TRUE(second.listening());
    // Null for service and topic matches everything, so the list gets one conversation for each
    // pair of service and topic.
    HCONVLIST list = DdeConnectList(g_instance, nullptr, nullptr, 0, nullptr);
    ASSERT_NE(list, 0u);
    std::vector<std::string> seen;
    for (HCONV c = DdeQueryNextServer(list, 0); c != 0; c = DdeQueryNextServer(list, c)) {
        CONVINFO info;
        // QID_SYNC asks about the conversation itself, where an id would ask about a pending
        // transaction.
        ASSERT_NE(DdeQueryConvInfo(c, QID_SYNC, &info), 0u);
        seen.push_back(QueryString(info.hszSvcPartner) + "," + QueryString(info.hszTopic));
    }
    // Compared in order, so the sequence of services and topics is part of the expectation. The
    // names keep the server's own capitals although the socket files are in lower case.
    EXPECT_EQ(seen, (std::vector<std::string>{"LumbraTest,Data", "LumbraTest,System", "Second,Only"}));
    EXPECT_TRUE(DdeDisconnectList(list));
    EXPECT_FALSE(DdeConversationsOpen());
}

TEST(DdeInstanceTest, ServesClientsOnlyAndChecksHandles) {
    DdeSocketScope scope;
    DWORD instance = 0;
    auto callback = [](UINT, UINT, HCONV, HSZ, HSZ, HDDEDATA, DWORD, DWORD) -> HDDEDATA { return nullptr; };
    // Without APPCMD_CLIENTONLY the caller asks to be a server as well, which is refused.
    EXPECT_EQ(DdeInitialize(&instance, callback, 0, 0), DMLERR_DLL_USAGE);
    ASSERT_EQ(DdeInitialize(&instance, callback, APPCMD_CLIENTONLY, 0), DMLERR_NO_ERROR);
    EXPECT_EQ(DdeCreateStringHandle(instance, "", CP_WINANSI), nullptr);
    EXPECT_EQ(DdeCreateStringHandle(instance, std::string(256, 'x').c_str(), CP_WINANSI), nullptr);
    EXPECT_EQ(DdeGetLastError(instance), DMLERR_INVALIDPARAMETER);
    HSZ name = DdeCreateStringHandle(instance, "Name", CP_WINANSI);
    char small[3];
    // A null buffer asks for the length without the NUL. The three-byte buffer below then takes
    // two characters and the NUL, and the answer counts the two.
    EXPECT_EQ(DdeQueryString(instance, name, nullptr, 0, CP_WINANSI), 4u);
    EXPECT_EQ(DdeQueryString(instance, name, small, sizeof(small), CP_WINANSI), 2u);
    EXPECT_STREQ(small, "Na");
    EXPECT_TRUE(DdeFreeStringHandle(instance, name));
    // A freed handle must be recognised as gone; the same holds for the data handle and the
    // instance below.
    EXPECT_FALSE(DdeFreeStringHandle(instance, name));
    HDDEDATA data = DdeCreateDataHandle(instance, reinterpret_cast<const BYTE*>("abc"), 3, 0, nullptr, CF_TEXT, 0);
    DWORD size = 0;
    ASSERT_NE(DdeAccessData(data, &size), nullptr);
    EXPECT_EQ(size, 3u);
    EXPECT_TRUE(DdeFreeDataHandle(data));
    EXPECT_FALSE(DdeFreeDataHandle(data));
    EXPECT_TRUE(DdeUninitialize(instance));
    EXPECT_FALSE(DdeUninitialize(instance));
    EXPECT_EQ(DdeGetLastError(instance), DMLERR_DLL_NOT_INITIALIZED);
}

}  // namespace
