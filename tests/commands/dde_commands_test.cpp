// The DDE commands and functions against the test server: script lines and
// a card script whose handlers keep a conversation in a global and log the
// DDE messages this card receives.
#include "commands/dde_client.h"

#include <sys/stat.h>

#include <algorithm>
#include <string>

#include "command_test_support.h"
#include "platform/sys/dde.h"
#include "script/message_box.h"
#include "shell/window_procedures.h"
#include "support/dde_server_process.h"

using namespace commands_test;
using script_test::Lines;

namespace {

// Runs the DDE script commands against a server in its own process and checks the message box's
// text or error number, the result left behind, and the link and acknowledgement messages the card
// receives. Lines go in through Run, which also serves the tables of Check; the card's handlers
// keep the conversation in the global c and append messages to the global log. Messages are taken
// in when LogAfter polls the client, so a test runs its lines first and then asks for the log. The
// time-out below can be changed in mid-test, and zero makes requests, pokes and executes
// asynchronous.
uint32_t g_timeOut = 2000;

// Log entries end with a semicolon, which LogAfter counts, so a handler added here must keep to
// that. poke and exec empty it before the command because an asynchronous call leaves its
// transaction id there, and a stale value would look like one. They return "result|it", while req
// returns "value|result".
const std::string kCardScript = Lines({
    "on connect",
    "  global c",
    "  put ddeconnect(\"LumbraTest\", \"Data\") into c",
    "end connect",
    "on connectTo s, t",
    "  global c",
    "  put ddeconnect(s, t) into c",
    "end connectTo",
    "function req nm",
    "  global c",
    "  put dderequest(c, nm) into v",
    "  return v & \"|\" & the result",
    "end req",
    "function poke what, nm",
    "  global c",
    "  put empty into it",
    "  ddepoke what to c, nm",
    "  return the result & \"|\" & it",
    "end poke",
    "function exec what",
    "  global c",
    "  put empty into it",
    "  ddeexecute c, what",
    "  return the result & \"|\" & it",
    "end exec",
    "function advise nm, kind",
    "  global c",
    "  ddeadvice c, nm, kind",
    "  return the result",
    "end advise",
    "function warm nm",
    "  global c",
    "  ddeadvice c, nm",
    "  return the result",
    "end warm",
    "function unadvise nm",
    "  global c",
    "  ddeadvice stop c, nm",
    "  return the result",
    "end unadvise",
    "function ddelog",
    "  global log",
    "  return log",
    "end ddelog",
    "function getter service, topic, nm",
    "  put ddeget(service, topic, nm) into v",
    "  return v & \"|\" & the result",
    "end getter",
    "function putter what, nm",
    "  ddeput what to \"LumbraTest\", \"Data\", nm",
    "  return the result",
    "end putter",
    "on hotlink t, i",
    "  global ddedata, log",
    "  put log & \"hotlink \" & t & \",\" & i & \"=\" & ddedata & \";\" into log",
    "end hotlink",
    "on warmlink t, i",
    "  global log",
    "  put log & \"warmlink \" & t & \",\" & i & \";\" into log",
    "end warmlink",
    "on ddeackrequest id, ok, t, i",
    "  global ddedata, log",
    "  put log & \"ackrequest \" & id & \",\" & ok & \",\" & t & \",\" & i & \"=\" & ddedata & \";\" into log",
    "end ddeackrequest",
    "on ddeackpoke id, ok, t, i",
    "  global log",
    "  put log & \"ackpoke \" & id & \",\" & ok & \",\" & t & \",\" & i & \";\" into log",
    "  -- a handler's own DDE call is served at once, not from inside the client",
    "  put ddeget(\"LumbraTest\", \"Data\", \"greeting\") into g",
    "  put log & \"then \" & g & \";\" into log",
    "end ddeackpoke",
    "on ddeackexecute id, ok, t",
    "  global log",
    "  put log & \"ackexecute \" & id & \",\" & ok & \",\" & t & \";\" into log",
    "end ddeackexecute",
});

// One line, what the message box shows (or "error N") and the result it leaves.
struct DdeCase {
    const char* line;
    const char* box;
    const char* result;
};

class DdeCommandsTest : public CommandTest {
protected:
    void SetUp() override {
        CommandTest::SetUp();
        // The variable outlives a test, and some tests set it to 0, 100 or 5000, so it has to
        // start from 2000 again. The source below reads it when called, which lets a test change
        // the time-out by plain assignment.
        g_timeOut = 2000;
        SetDdeTimeOutSource([] { return g_timeOut; });
        World().card.SetScript(kCardScript);
    }
    void TearDown() override {
        // Some tests leave the client running; ending it here keeps its conversations out of the
        // next test.
        DdeClientExit();
        SetDdeTimeOutSource(nullptr);
        CommandTest::TearDown();
    }
    // A message-box line: the message box's text or "error N". A result
    // the line leaves (which the message box would show as error 44) is
    // kept in result_ instead.
    std::string Run(const std::string& line) {
        // Text or a result left by an earlier line would otherwise pass for this one's, since a
        // command that shows nothing must give an empty string.
        ClearResult();
        ResetMessageBoxText();
        ExecuteCommandLine(line);
        // Read before it is cleared and before the error check, so result_ is also set for lines
        // that end in an error.
        result_ = GetResult();
        ClearResult();
        if (HasPendingError()) {
            const int32_t id = GetPendingErrorId();
            ClearPendingError();
            if (id != 44) return "error " + std::to_string(id);
        }
        return MessageBox();
    }
    template <size_t N>
    void Check(const DdeCase (&cases)[N]) {
        // Rows run in order against the same server and client, so later rows can read what
        // earlier ones stored. A failed row does not stop the rest.
        for (const DdeCase& c : cases) {
            EXPECT_EQ(Run(c.line), c.box) << c.line;
            EXPECT_EQ(result_, c.result) << c.line;
        }
    }
    // Takes deliveries as the main loop would, until the log holds the
    // entries (a few seconds at most); the log.
    std::string LogAfter(size_t entries) {
        // The count covers the whole log of the test, not just new entries: after one ackrequest,
        // a poke whose handler writes two entries is awaited with 3. If they do not come within
        // 1000 rounds, the log is returned as it is and the caller's comparison fails. Reading
        // goes through Run, so result_ is overwritten.
        std::string log;
        for (int i = 0; i < 1000; ++i) {
            PollDdeClient();
            log = Run("put ddelog()");
            if (size_t(std::count(log.begin(), log.end(), ';')) >= entries) break;
            win::DdeWaitReadable({}, 10);
        }
        return log;
    }

    std::string result_;
    DdeSocketScope sockets_;
    // Members are built in declaration order and before SetUp, so the socket scope exists before
    // the server starts and goes after it. The delay is the 600 ms the server sleeps before it
    // answers "slow".
    DdeServerProcess server_{{"--topic", "Data", "--topic", "System", "--delay", "600"}};
};

TEST_F(DdeCommandsTest, PutAndDoReachTheServerInTheirOwnConversations) {
    ASSERT_TRUE(server_.listening());
    // In rawpoke, a is 61, the return 0D0A, b 62 and the closing zero 00. In rawexecute the return
    // stays a single 0D. Reading "kept" through lower-case names shows that case does not matter
    // in service and topic.
    const DdeCase cases[] = {
        {"ddeput \"a\" & return & \"b\" to \"LumbraTest\", \"Data\", \"kept\"", "", ""},
        // Line ends cross as CR LF with a closing zero, and come back as returns.
        {"put ddeget(\"LumbraTest\", \"Data\", \"rawpoke\")", "610D0A6200", ""},
        {"put ddeget(\"lumbratest\", \"data\", \"kept\")", "a\rb", ""},
        {"ddedo \"LumbraTest\", \"Data\", \"set news fresh\"", "", ""},
        {"put ddeget(\"LumbraTest\", \"Data\", \"news\")", "fresh", ""},
        // Commands keep their line ends as written.
        {"ddedo \"LumbraTest\", \"Data\", \"x\" & return & \"y\"", "", ""},
        {"put ddeget(\"LumbraTest\", \"Data\", \"rawexecute\")", "780D7900", ""},
        // A zero byte in an answer ends its text.
        {"put ddeget(\"LumbraTest\", \"Data\", \"zeroed\")", "ab", ""},
        {"put ddeget(\"LumbraTest\", \"Data\", \"lines\")", "one\rtwo", ""},
    };
    Check(cases);
    // No row ran ddeinit: the client started for a line's own conversation and ended with it.
    EXPECT_FALSE(IsDdeClientActive());
}

TEST_F(DdeCommandsTest, RefusalsOfPutDoAndGet) {
    ASSERT_TRUE(server_.listening());
    // An unknown service or topic is error 224, and a malformed line is 90 or 109. Once the
    // conversation stands, a refusal raises no error and is only text in the result: status 0 from
    // the server reads "dde error", its busy status "server is busy".
    const DdeCase cases[] = {
        {"ddeput \"x\" to \"Nobody\", \"Data\", \"i\"", "error 224", ""},
        {"ddeput \"x\" to \"LumbraTest\", \"Elsewhere\", \"i\"", "error 224", ""},
        {"ddedo \"Nobody\", \"Data\", \"x\"", "error 224", ""},
        {"ddeput \"x\" \"LumbraTest\", \"Data\", \"i\"", "error 90", ""},
        {"ddeput \"x\" to \"LumbraTest\", \"Data\"", "error 109", ""},
        {"ddedo \"LumbraTest\", \"Data\"", "error 109", ""},
        // A refused poke or command leaves its text in the result.
        {"ddeput \"x\" to \"LumbraTest\", \"Data\", \"readonly\"", "", "dde error"},
        {"ddeput \"x\" to \"LumbraTest\", \"Data\", \"busy\"", "", "server is busy"},
        {"ddedo \"LumbraTest\", \"Data\", \"refuse\"", "", "dde error"},
        {"put ddeget(\"LumbraTest\", \"Data\", \"missing\")", "", "dde error"},
        {"put ddeget(\"Nobody\", \"Data\", \"greeting\")", "error 224", ""},
        {"put ddeget(\"LumbraTest\", \"Data\")", "error 109", ""},
    };
    Check(cases);
    EXPECT_FALSE(IsDdeClientActive());
}

TEST_F(DdeCommandsTest, WithoutTheClient) {
    // No line starts the client, so the conversation number does not matter. ddepoke reports 225
    // where the others report 224, and ddeuninit with nothing to end stays quiet.
    const DdeCase cases[] = {
        {"ddepoke \"x\" to 1, \"i\"", "error 225", ""},
        {"put dderequest(1, \"i\")", "error 224", ""},
        {"ddeexecute 1, \"x\"", "error 224", ""},
        {"ddeadvice 1, \"i\"", "error 224", ""},
        {"ddedisconnect 1", "error 224", ""},
        {"ddeuninit", "", ""},
    };
    Check(cases);
}

TEST_F(DdeCommandsTest, AfterDdeinitOperandsAndLinkKinds) {
    // With the client running, ddepoke puts even its syntax errors into the result, while
    // ddeexecute and ddeadvice raise 109. The "cold" row gives "illegal parameter" although no
    // conversation 1 was opened, so the link kind is checked ahead of the conversation.
    const DdeCase cases[] = {
        {"ddeinit", "", ""},
        {"ddeinit", "", ""},
        {"ddeadvice 1, \"i\", \"cold\"", "", "illegal parameter"},
        {"ddeadvice 1 \"i\"", "error 109", ""},
        {"ddeexecute 1 \"x\"", "error 109", ""},
        {"ddepoke \"x\" 1, \"i\"", "", "'to' expected"},
        {"ddepoke \"x\" to 1 \"i\"", "", "missing parameter"},
        // No conversation by that number.
        {"ddepoke \"x\" to 99, \"i\"", "", "no conversation establish"},
        {"ddeexecute 99, \"x\"", "", "no conversation establish"},
        {"put dderequest(99, \"i\")", "", "no conversation establish"},
        {"put dderequest(99 \"i\")", "error 109", ""},
        {"ddedisconnect 99", "", ""},
        {"put ddeconnect(\"LumbraTest\")", "error 109", ""},
        {"ddeuninit", "", ""},
        {"ddepoke \"x\" to 1, \"i\"", "error 225", ""},
    };
    Check(cases);
}

TEST_F(DdeCommandsTest, ConversationsRequestPokeAndExecute) {
    ASSERT_TRUE(server_.listening());
    // A lone bar from poke or exec means success: no result text and no transaction id. A refusal
    // shows twice, in the box because the handler returns it and in result_ because the result
    // outlasts the handler. In the last row req sees the y of another conversation, since items
    // belong to the server and not to a conversation.
    const DdeCase cases[] = {
        {"connect", "", ""},
        {"put req(\"greeting\")", "hello|", ""},
        {"put poke(\"p\" & return & \"q\", \"stored\")", "|", ""},
        {"put req(\"stored\")", "p\rq|", ""},
        {"put req(\"rawpoke\")", "700D0A7100|", ""},
        {"put exec(\"set news x\")", "|", ""},
        {"put req(\"news\")", "x|", ""},
        {"put req(\"missing\")", "|dde error", "dde error"},
        {"put req(\"busy\")", "|server is busy", "server is busy"},
        {"put poke(\"x\", \"busy\")", "server is busy|", "server is busy"},
        {"put exec(\"busy\")", "server is busy|", "server is busy"},
        {"put poke(\"x\", \"readonly\")", "dde error|", "dde error"},
        // A running client stays running after ddeput and ddeget.
        {"ddeput \"y\" to \"LumbraTest\", \"Data\", \"stored\"", "", ""},
        {"put ddeget(\"LumbraTest\", \"Data\", \"stored\")", "y", ""},
        {"put req(\"stored\")", "y|", ""},
    };
    Check(cases);
    EXPECT_TRUE(IsDdeClientActive());   // ddeconnect leaves the client running
}

TEST_F(DdeCommandsTest, AServerThatDoesNotAnswerInTime) {
    ASSERT_TRUE(server_.listening());
    // Well below the server's 600 ms, so both slow lines give up before their answers come.
    g_timeOut = 100;
    const DdeCase cases[] = {
        {"connect", "", ""},
        {"put req(\"slow\")", "|timeout: server does not answer", "timeout: server does not answer"},
        {"put poke(\"x\", \"slow\")", "timeout: server does not answer|", "timeout: server does not answer"},
    };
    Check(cases);
    // The server handles one frame at a time and sleeps 600 ms for each slow one. The greeting
    // request, sent after about 200 ms, is therefore answered only after about 1200 ms, which 5000
    // leaves room for. The answer "late" arrives first and must be passed over, or the line would
    // show "late|".
    g_timeOut = 5000;
    // The late answers are not taken for the next request's.
    EXPECT_EQ(Run("put req(\"greeting\")"), "hello|");
}

TEST_F(DdeCommandsTest, ADeadServer) {
    ASSERT_TRUE(server_.listening());
    EXPECT_EQ(Run("connect"), "");
    // From here the open conversation fails with text in the result, while a new one cannot be
    // made at all and raises 224.
    server_.Kill();
    EXPECT_EQ(Run("put req(\"greeting\")"), "|dde error");
    EXPECT_EQ(Run("put poke(\"x\", \"i\")"), "dde error|");
    // Its socket is still there, but nobody answers.
    EXPECT_EQ(Run("ddeput \"x\" to \"LumbraTest\", \"Data\", \"i\""), "error 224");
}

TEST_F(DdeCommandsTest, AServerThatDiesWhileAsked) {
    ASSERT_TRUE(server_.listening());
    EXPECT_EQ(Run("connect"), "");
    // The server calls _exit(3) before replying, so the client has to notice the closed connection
    // and report "dde error" rather than a time-out. The status 3 checked below shows that this
    // command ended it.
    EXPECT_EQ(Run("put exec(\"die\")"), "dde error|");
    EXPECT_EQ(server_.Wait(), 3);
}

TEST_F(DdeCommandsTest, AsynchronousRequestPokeAndExecute) {
    ASSERT_TRUE(server_.listening());
    EXPECT_EQ(Run("connect"), "");
    // Set after connect, so the conversation itself was opened with the normal time-out.
    g_timeOut = 0;
    // With no time-out the request's value is its transaction id, and the
    // commands put theirs into it.
    const std::string request = Run("put req(\"greeting\")");
    // An id of 7 would come back as "7|": the value, the bar and an empty result. poke and exec
    // put the id behind the bar, as "|7", hence the substr(1) below.
    ASSERT_EQ(request.back(), '|');
    const std::string id = request.substr(0, request.size() - 1);
    ASSERT_FALSE(id.empty());
    EXPECT_GT(std::stoi(id), 0);
    EXPECT_EQ(Run("put ddelog()"), "");   // nothing arrives inside a command
    EXPECT_EQ(LogAfter(1), "ackrequest " + id + ",true,Data,greeting=hello;");
    const std::string poke = Run("put poke(\"v\", \"stored\")");
    ASSERT_EQ(poke.front(), '|');
    const std::string pokeId = poke.substr(1);
    // The handler's own request waits for its answer there and then.
    EXPECT_EQ(LogAfter(3), "ackrequest " + id + ",true,Data,greeting=hello;ackpoke " + pokeId +
                               ",true,Data,stored;then hello;");
    // A refusal cannot show in the command's own result here, because the answer comes later; it
    // arrives as false in the ok parameter of the acknowledgement.
    const std::string exec = Run("put exec(\"busy\")");
    const std::string execId = exec.substr(1);
    EXPECT_NE(LogAfter(4).find("ackexecute " + execId + ",false,Data;"), std::string::npos);
    const std::string missing = Run("put req(\"missing\")");
    EXPECT_NE(LogAfter(5).find("ackrequest " + missing.substr(0, missing.size() - 1) + ",false,Data,missing="),
              std::string::npos);
}

// A name with a quote cannot end the quoted parameters of a DDE message
// and have the rest read as script.
TEST_F(DdeCommandsTest, NamesAreQuotedSafelyInTheMessages) {
    // A script literal cannot hold a quote, so the line below builds the topic with the quote
    // constant. The connection needs the name with its quote, but the logged message has Qx: the
    // quote is dropped on the way into the message.
    DdeServerProcess quoter({"--topic", "Q\"x"}, "Quoter");
    ASSERT_TRUE(quoter.listening());
    EXPECT_EQ(Run("connectTo \"Quoter\", \"Q\" & quote & \"x\""), "");
    g_timeOut = 0;
    const std::string request = Run("put req(\"greeting\")");
    const std::string id = request.substr(0, request.size() - 1);
    EXPECT_EQ(LogAfter(1), "ackrequest " + id + ",true,Qx,greeting=hello;");
}

TEST_F(DdeCommandsTest, HotAndWarmLinks) {
    ASSERT_TRUE(server_.listening());
    // ddeadvice without a kind, as the warm handler calls it, makes a warm link, which brings the
    // news without the data. The "busy" and "cold" lines set up no link. Both ddeput and the "set"
    // command make the server tell its links.
    const DdeCase cases[] = {
        {"connect", "", ""},
        {"put advise(\"temp\", \"hotlink\")", "", ""},
        {"put warm(\"level\")", "", ""},
        {"put advise(\"busy\", \"hotlink\")", "server is busy", "server is busy"},
        {"put advise(\"other\", \"cold\")", "illegal parameter", "illegal parameter"},
        {"ddeput \"20\" & return & \"C\" to \"LumbraTest\", \"Data\", \"temp\"", "", ""},
        {"ddedo \"LumbraTest\", \"Data\", \"set level 3\"", "", ""},
        {"ddedo \"LumbraTest\", \"Data\", \"set other 1\"", "", ""},   // no link: nothing comes
    };
    Check(cases);
    EXPECT_EQ(LogAfter(2), "hotlink Data,temp=20\rC;warmlink Data,level;");
    EXPECT_EQ(Run("put unadvise(\"temp\")"), "");
    EXPECT_EQ(Run("ddedo \"LumbraTest\", \"Data\", \"set temp 21\""), "");
    EXPECT_EQ(Run("ddedo \"LumbraTest\", \"Data\", \"set level 4\""), "");
    // The level update was sent after the temp one, so its arrival as third entry shows that
    // nothing came for temp. Had the stopped link still been alive, the third entry would be a
    // hotlink with 21.
    EXPECT_EQ(LogAfter(3), "hotlink Data,temp=20\rC;warmlink Data,level;warmlink Data,level;");
}

TEST_F(DdeCommandsTest, ServerInfoLines) {
    ASSERT_TRUE(server_.listening());
    DdeServerProcess second({"--topic", "Only"}, "Second");
    ASSERT_TRUE(second.listening());
    // An answer line is a service and a topic, with a comma after both. none leaves the service
    // open, so "System" selects by topic alone. "second" finds Second, and the answer keeps the
    // server's own spelling.
    const DdeCase cases[] = {
        {"put ddeserverinfo()", "LumbraTest,Data,\rLumbraTest,System,\rSecond,Only,", ""},
        {"put ddeserverinfo(none, \"System\")", "LumbraTest,System,", ""},
        {"put ddeserverinfo(\"second\")", "Second,Only,", ""},
        {"put the ddeserverinfo of \"LumbraTest\"", "LumbraTest,Data,\rLumbraTest,System,", ""},
        {"put ddeserverinfo(\"LumbraTest\", \"Data\")", "LumbraTest,Data,", ""},
        {"put ddeserverinfo(\"Nobody\")", "error 224", ""},
    };
    Check(cases);
    // Asking for the list must leave neither a running client nor an open conversation behind.
    EXPECT_FALSE(IsDdeClientActive());
    EXPECT_FALSE(win::DdeConversationsOpen());
}

// A socket folder others may enter is not used: the client does not start.
TEST_F(DdeCommandsTest, AnUnsafeSocketFolderRefusesTheClient) {
    ASSERT_TRUE(server_.listening());
    // The server is already listening, so the 226 comes from the folder's mode and not from a
    // missing server, which would give 224. Mode 0755 lets group and others enter.
    ASSERT_EQ(chmod((sockets_.path() + "/lumbra-dde").c_str(), 0755), 0);
    const DdeCase cases[] = {
        {"ddeinit", "error 226", ""},
        {"put ddeconnect(\"LumbraTest\", \"Data\")", "error 226", ""},
        {"ddeput \"x\" to \"LumbraTest\", \"Data\", \"i\"", "error 226", ""},
        {"put ddeserverinfo()", "error 226", ""},
    };
    Check(cases);
    EXPECT_FALSE(IsDdeClientActive());
}

TEST_F(DdeCommandsTest, TheExitProcedureEndsTheClientOnce) {
    EXPECT_EQ(Run("ddeinit"), "");
    EXPECT_EQ(Run("ddeuninit"), "");
    // ddeuninit does not take back the exit procedure registered by the first ddeinit, so
    // RunExitProcs still ends this second start.
    EXPECT_EQ(Run("ddeinit"), "");
    EXPECT_TRUE(IsDdeClientActive());
    RunExitProcs();
    EXPECT_FALSE(IsDdeClientActive());
    // Registered by the first start of the run only: a later start stays.
    EXPECT_EQ(Run("ddeinit"), "");
    RunExitProcs();
    // This client is left for TearDown to end.
    EXPECT_TRUE(IsDdeClientActive());
}

TEST(DdeErrorMapTest, MapsTheDdeCodes) {
    // The five acknowledgement time-outs share 222. DMLERR_NO_ERROR gets 227 too, the same number
    // as a server that died or did not process the request.
    const struct {
        uint32_t code;
        int32_t error;
    } rows[] = {
        {win::DMLERR_ADVACKTIMEOUT, 222}, {win::DMLERR_DATAACKTIMEOUT, 222}, {win::DMLERR_EXECACKTIMEOUT, 222},
        {win::DMLERR_POKEACKTIMEOUT, 222}, {win::DMLERR_UNADVACKTIMEOUT, 222}, {win::DMLERR_BUSY, 221},
        {win::DMLERR_MEMORY_ERROR, 223}, {win::DMLERR_NO_CONV_ESTABLISHED, 224}, {win::DMLERR_SERVER_DIED, 227},
        {win::DMLERR_NOTPROCESSED, 227}, {win::DMLERR_NO_ERROR, 227},
    };
    for (const auto& row : rows) EXPECT_EQ(DdeErrorToScriptError(row.code), row.error) << row.code;
}

}  // namespace
