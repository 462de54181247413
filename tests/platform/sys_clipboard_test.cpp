// The clipboard: formats by name, setting, getting and enumerating, promised
// data rendered by the owner, and text exchanged with a fake host.
#include "platform/sys/clipboard.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/sys/clipboard_host.h"
#include "platform/sys/sys_constants.h"

namespace {

using win::HWND;
using win::UINT;

// Runs the clipboard against fake windows and a fake host, so that ownership, promised data and
// text exchange can be checked without a real window system. Each test opens the clipboard for a
// made-up window handle, empties it to become owner, sets data and closes it, and the closing step
// is where text goes out to the host. The link functions write the messages sent to owners into
// the global `fake`, and `FakeHost` records the text it receives. The fixture resets all of this
// around each test, because the clipboard's state is shared by the whole process.
HWND Window(int n) { return reinterpret_cast<HWND>(uintptr_t(0x1000 * n)); }

// Makes a handle holding exactly these bytes, embedded zeros included. Once `SetClipboardData`
// accepts the handle it belongs to the clipboard; if the call refuses it, the test still owns it
// and has to free it. An empty string skips the copy.
Handle Bytes(const std::string& bytes) {
    Handle h = AllocHandle(uint32_t(bytes.size()));
    if (!bytes.empty()) std::memcpy(HandleData(h), bytes.data(), bytes.size());
    return h;
}

// Takes the length from the handle and not from a terminating zero, so the comparisons also check
// the zero at the end of CF_TEXT data. A null handle becomes readable text, so a failed fetch
// shows up as a mismatch and not as a crash.
std::string Contents(Handle h) {
    return h == nullptr ? "(null)" : std::string(static_cast<const char*>(HandleData(h)), GetHandleSize(h));
}

// The fake window system: which windows exist, what they were told, and what
// the owner renders when asked.
struct FakeWindows {
    // The handles `isWindow` accepts. Removing one simulates a window that has gone away.
    std::vector<HWND> alive;
    // Messages to owners in order of arrival, with the handle in decimal: `Window(1)` appears as
    // 4096.
    std::vector<std::string> told;
    std::string rendered = "late data";
    // When false, the owner is asked for a format but supplies nothing.
    bool renders = true;
} fake;

// The functions work on the global `fake`, so a test can change the behaviour of the windows after
// the link has been installed.
win::ClipboardWindowLink FakeLink() {
    win::ClipboardWindowLink link;
    link.renderFormat = [](HWND owner, UINT format) {
        // Logged before the data is set, so a request is recorded even when the owner does not
        // answer it.
        fake.told.push_back("render " + std::to_string(format) + " to " + std::to_string(uintptr_t(owner)));
        if (fake.renders) win::SetClipboardData(format, Bytes(fake.rendered));
    };
    link.renderAllFormats = [](HWND owner) {
        fake.told.push_back("render all to " + std::to_string(uintptr_t(owner)));
        // Supplies CF_TEXT whatever was promised and ignores `renders`. Other promised formats
        // therefore stay unrendered, which `ADyingOwnerRendersEverythingFirst` depends on.
        win::SetClipboardData(win::CF_TEXT, Bytes(std::string("all\0", 4)));
    };
    link.destroyClipboard = [](HWND owner) { fake.told.push_back("destroy to " + std::to_string(uintptr_t(owner))); };
    link.isWindow = [](HWND w) -> win::BOOL {
        for (HWND a : fake.alive) {
            if (a == w) return 1;
        }
        return 0;
    };
    return link;
}

// Stands in for the clipboard of the surrounding system. What `SetText` stores is what `GetText`
// returns next, so the clipboard sees its own text come back, as it would from a real host.
class FakeHost : public win::ClipboardHost {
public:
    bool GetText(std::string* utf8) override {
        ++gets;
        // On failure the caller's string is left as it was.
        if (!available) return false;
        *utf8 = text;
        return true;
    }
    bool SetText(const std::string& utf8) override {
        sets.push_back(utf8);
        text = utf8;
        // The attempt is recorded even when the host is unavailable; the return value alone
        // reports the failure.
        return available;
    }
    std::string text;
    bool available = true;
    int gets = 0;
    // Every text sent, in order, so a test can tell no transfer from a transfer of an empty
    // string.
    std::vector<std::string> sets;
};

class ClipboardTest : public ::testing::Test {
protected:
    // The clipboard is reset before `fake` is replaced, so anything logged during the reset is
    // thrown away and each test starts with an empty log. No host is installed by default; tests
    // that need one set it themselves.
    void SetUp() override {
        win::ResetClipboard();
        fake = FakeWindows{};
        fake.alive = {Window(1), Window(2)};
        win::SetClipboardWindowLink(FakeLink());
        win::SetClipboardHost(nullptr);
    }
    void TearDown() override {
        win::ResetClipboard();
        win::SetClipboardHost(nullptr);
        win::SetClipboardWindowLink({});
    }
};

// A second registration under another spelling returns the same number, and the name is reported
// as it was first written. Empty and null names give 0.
TEST_F(ClipboardTest, FormatsRegisterByNameWithoutRegardToCase) {
    UINT rect = win::RegisterClipboardFormat("EEER");
    UINT mpic = win::RegisterClipboardFormat("PPPM");
    EXPECT_GE(rect, win::kFirstRegisteredFormat);
    EXPECT_NE(rect, mpic);
    EXPECT_EQ(win::RegisterClipboardFormat("eeer"), rect);
    EXPECT_EQ(win::RegisterClipboardFormat("EeEr"), rect);
    EXPECT_EQ(win::RegisterClipboardFormat(""), 0u);
    EXPECT_EQ(win::RegisterClipboardFormat(nullptr), 0u);
    char name[16];
    EXPECT_EQ(win::GetClipboardFormatName(rect, name, sizeof name), 4);
    EXPECT_STREQ(name, "EEER");
    // The size includes the terminating zero, so a buffer of 3 receives two characters and the
    // call returns 2.
    EXPECT_EQ(win::GetClipboardFormatName(mpic, name, 3), 2);
    EXPECT_STREQ(name, "PP");
    // Names exist for registered formats only. A predefined format and an unknown number both
    // return 0.
    EXPECT_EQ(win::GetClipboardFormatName(win::CF_TEXT, name, sizeof name), 0);
    EXPECT_EQ(win::GetClipboardFormatName(0xFFFF, name, sizeof name), 0);
}

// Follows one clipboard through its whole cycle: refused while closed, filled by the first window,
// enumerated, closed, and then taken over by a second window.
TEST_F(ClipboardTest, SetGetAndEnumerate) {
    UINT card = win::RegisterClipboardFormat("AAAC");
    Handle refused = Bytes("x");
    EXPECT_EQ(win::SetClipboardData(win::CF_TEXT, refused), nullptr);   // not open: the caller keeps it
    FreeHandle(refused);
    ASSERT_TRUE(win::OpenClipboard(Window(1)));
    EXPECT_FALSE(win::OpenClipboard(Window(2)));   // already open
    EXPECT_EQ(win::GetOpenClipboardWindow(), Window(1));
    // Opening alone does not make a window the owner; emptying does, and the next check reads the
    // owner after it.
    EXPECT_TRUE(win::EmptyClipboard());
    EXPECT_EQ(win::GetClipboardOwner(), Window(1));
    Handle text = Bytes(std::string("a\r\nb\0", 5));
    EXPECT_EQ(win::SetClipboardData(win::CF_TEXT, text), text);
    win::SetClipboardData(card, Bytes("card"));
    win::SetClipboardData(win::CF_DIB, Bytes("dib"));
    win::SetClipboardData(card, Bytes("card 2"));   // replaces, keeps its place
    refused = Bytes("zero");
    EXPECT_EQ(win::SetClipboardData(0, refused), nullptr);
    FreeHandle(refused);
    // The handle returned is the one that was set, so the clipboard hands out its own handle and
    // not a copy. The reader must not free it.
    EXPECT_EQ(win::GetClipboardData(win::CF_TEXT), text);
    EXPECT_EQ(Contents(win::GetClipboardData(card)), "card 2");
    EXPECT_EQ(win::GetClipboardData(win::CF_BITMAP), nullptr);
    std::vector<UINT> order;
    // Enumeration starts from 0, passes in the previous format each time, and ends when 0 comes
    // back. The order is that of first setting, so `card` stays second although it was replaced
    // after CF_DIB was added.
    for (UINT f = win::EnumClipboardFormats(0); f != 0; f = win::EnumClipboardFormats(f)) order.push_back(f);
    EXPECT_EQ(order, (std::vector<UINT>{win::CF_TEXT, card, win::CF_DIB}));
    EXPECT_EQ(win::EnumClipboardFormats(0x1234), 0u);
    EXPECT_TRUE(win::CloseClipboard());
    EXPECT_FALSE(win::CloseClipboard());

    // Counting formats and asking whether one is available work with the clipboard closed, while
    // fetching and enumerating do not.
    EXPECT_EQ(win::CountClipboardFormats(), 3);
    EXPECT_TRUE(win::IsClipboardFormatAvailable(card));
    EXPECT_FALSE(win::IsClipboardFormatAvailable(win::CF_BITMAP));
    EXPECT_EQ(win::GetClipboardData(win::CF_TEXT), nullptr);   // reading needs it open
    EXPECT_EQ(win::EnumClipboardFormats(0), 0u);

    // Emptying by another window tells the old owner and frees everything.
    ASSERT_TRUE(win::OpenClipboard(Window(2)));
    EXPECT_TRUE(win::EmptyClipboard());
    // The log holds exactly one message. The first `EmptyClipboard` found no owner to tell, and
    // this one tells the previous owner, not the window that is emptying.
    EXPECT_EQ(fake.told, std::vector<std::string>{"destroy to " + std::to_string(uintptr_t(Window(1)))});
    EXPECT_EQ(win::GetClipboardOwner(), Window(2));
    EXPECT_EQ(win::EnumClipboardFormats(0), 0u);
    EXPECT_TRUE(win::CloseClipboard());
    EXPECT_EQ(win::CountClipboardFormats(), 0);
    EXPECT_FALSE(win::EmptyClipboard());   // closed
}

// A null handle promises a format that the owner delivers when somebody asks for it.
TEST_F(ClipboardTest, PromisedDataIsRenderedByTheOwner) {
    UINT pict = win::RegisterClipboardFormat("IIIP");
    ASSERT_TRUE(win::OpenClipboard(Window(1)));
    win::EmptyClipboard();
    // The call returns the handle it was given, so null is also the normal result for a promise
    // and does not signal an error here.
    EXPECT_EQ(win::SetClipboardData(pict, nullptr), nullptr);
    win::CloseClipboard();
    // A promise counts as available, and asking about it must not make the owner render; the empty
    // log shows that.
    EXPECT_TRUE(win::IsClipboardFormatAvailable(pict));
    EXPECT_TRUE(fake.told.empty());

    ASSERT_TRUE(win::OpenClipboard(Window(2)));
    // Window 2 reads, but the request goes to window 1, which owns the data.
    Handle first = win::GetClipboardData(pict);
    EXPECT_EQ(Contents(first), "late data");
    // The rendered handle replaces the promise, so a second read returns the same handle and the
    // log still shows one request.
    EXPECT_EQ(win::GetClipboardData(pict), first);   // rendered once
    EXPECT_EQ(fake.told, std::vector<std::string>{"render " + std::to_string(pict) + " to " +
                                                  std::to_string(uintptr_t(Window(1)))});
    win::CloseClipboard();
    // Only the format being rendered may be set by the owner outside an open clipboard.
    Handle sneaky = Bytes("sneaky");
    // The clipboard is closed and no request is under way, so the owner is refused and the test
    // has to free the handle.
    EXPECT_EQ(win::SetClipboardData(pict, sneaky), nullptr);
    FreeHandle(sneaky);
}

TEST_F(ClipboardTest, AnOwnerThatDoesNotRenderGivesNull) {
    UINT pict = win::RegisterClipboardFormat("IIIP");
    fake.renders = false;
    ASSERT_TRUE(win::OpenClipboard(Window(1)));
    win::EmptyClipboard();
    win::SetClipboardData(pict, nullptr);
    EXPECT_EQ(win::GetClipboardData(pict), nullptr);
    win::CloseClipboard();
    // An owner that is gone can't be asked.
    fake.renders = true;
    // The owner could render again by now, so a null result can come only from its window no
    // longer existing.
    fake.alive = {Window(2)};
    // Drops the request logged by the first half, so an empty log proves that the missing owner
    // was not asked.
    fake.told.clear();
    ASSERT_TRUE(win::OpenClipboard(Window(2)));
    EXPECT_EQ(win::GetClipboardData(pict), nullptr);
    EXPECT_TRUE(fake.told.empty());
    win::CloseClipboard();
}

// Two formats are promised and one has real data when the owner dies, which shows what becomes of
// each kind.
TEST_F(ClipboardTest, ADyingOwnerRendersEverythingFirst) {
    UINT pict = win::RegisterClipboardFormat("IIIP");
    ASSERT_TRUE(win::OpenClipboard(Window(1)));
    win::EmptyClipboard();
    win::SetClipboardData(win::CF_TEXT, nullptr);
    win::SetClipboardData(pict, nullptr);
    win::SetClipboardData(win::CF_DIB, Bytes("kept"));
    // Answers to single requests are switched off, so the text found later must have come from
    // `renderAllFormats`.
    fake.renders = false;
    win::CloseClipboard();
    fake.told.clear();

    win::ClipboardWindowDestroyed(Window(1));
    // One request covers all promises. The owner gets no separate request per format and no
    // destroy message.
    EXPECT_EQ(fake.told, std::vector<std::string>{"render all to " + std::to_string(uintptr_t(Window(1)))});
    EXPECT_EQ(win::GetClipboardOwner(), nullptr);
    EXPECT_TRUE(win::IsClipboardFormatAvailable(win::CF_TEXT));
    EXPECT_FALSE(win::IsClipboardFormatAvailable(pict));   // never rendered: dropped
    ASSERT_TRUE(win::OpenClipboard(Window(2)));
    EXPECT_EQ(Contents(win::GetClipboardData(win::CF_TEXT)), std::string("all\0", 4));
    // Real data outlives its owner; only promises that were not met are dropped.
    EXPECT_EQ(Contents(win::GetClipboardData(win::CF_DIB)), "kept");
    win::CloseClipboard();

    // A window that dies with the clipboard open closes it.
    ASSERT_TRUE(win::OpenClipboard(Window(2)));
    // Otherwise the clipboard would stay open for a window that no longer exists and nobody else
    // could open it.
    win::ClipboardWindowDestroyed(Window(2));
    EXPECT_EQ(win::GetOpenClipboardWindow(), nullptr);
    EXPECT_TRUE(win::OpenClipboard(Window(1)));
    win::CloseClipboard();
}

// CF_TEXT has single-byte characters, CR LF line ends and a closing zero; the host side has UTF-8
// and line feeds without a zero. For example, byte 0x8E becomes C3 A9, the UTF-8 form of é.
TEST_F(ClipboardTest, TextConversionsAtTheHostBoundary) {
    // `back` is separate from `system` because the way back normalises: a lone CR returns as CR
    // LF, making 8 bytes into 9, text after the first zero is lost, and a missing zero is added.
    struct Case {
        std::string system;   // CF_TEXT bytes
        std::string host;     // UTF-8
        std::string back;     // CF_TEXT made from the host text
    } cases[] = {
        {std::string("a\r\nb\0", 5), "a\nb", std::string("a\r\nb\0", 5)},
        {std::string("Caf\x8e \xa5\0", 7), "Caf\xc3\xa9 \xe2\x80\xa2", std::string("Caf\x8e \xa5\0", 7)},
        {std::string("lone\rcr\0", 8), "lone\ncr", std::string("lone\r\ncr\0", 9)},
        {std::string("cut\0after", 9), "cut", std::string("cut\0", 4)},
        {"no zero", "no zero", std::string("no zero\0", 8)},
        {std::string("\0", 1), "", std::string("\0", 1)},
    };
    for (const Case& c : cases) {
        // The size is passed along because the data need not end in a zero, as the "no zero" case
        // shows.
        EXPECT_EQ(win::ClipboardTextToHost(c.system.data(), uint32_t(c.system.size())), c.host);
        EXPECT_EQ(win::HostTextToClipboard(c.host), c.back);
    }
    // An existing CR LF is kept as a pair and not doubled, while the lone CR at the end is
    // completed: 4 + 2 + 4 + 2 characters and the zero make 13 bytes.
    EXPECT_EQ(win::HostTextToClipboard("crlf\r\nkept\r"), std::string("crlf\r\nkept\r\n\0", 13));
    // One character of three UTF-8 bytes becomes a single '?', so replacement works by character
    // and not by byte.
    EXPECT_EQ(win::HostTextToClipboard("\xe4\xb8\xad"), std::string("?\0", 2));   // not in the set
    EXPECT_EQ(win::ClipboardTextToHost(nullptr, 0), "");
}

// Follows text in both directions, with the clipboard noticing changes by comparing the host's
// text with what it knows.
TEST_F(ClipboardTest, TextRoundTripsThroughTheHost) {
    FakeHost host;
    host.text = "from another program \xe2\x80\x94 ok\nline 2";
    win::SetClipboardHost(&host);

    // The host's text is there to paste.
    EXPECT_TRUE(win::IsClipboardFormatAvailable(win::CF_TEXT));
    ASSERT_TRUE(win::OpenClipboard(Window(1)));
    EXPECT_EQ(Contents(win::GetClipboardData(win::CF_TEXT)), std::string("from another program \xd1 ok\r\nline 2\0", 34));
    win::CloseClipboard();
    EXPECT_TRUE(host.sets.empty());   // nothing changed: nothing sent

    // Our text goes out as UTF-8 with line feeds when the clipboard closes.
    UINT card = win::RegisterClipboardFormat("AAAC");
    ASSERT_TRUE(win::OpenClipboard(Window(1)));
    win::EmptyClipboard();
    win::SetClipboardData(win::CF_TEXT, Bytes(std::string("Na\x8fve \xa9\r\nend\0", 14)));
    win::SetClipboardData(card, Bytes("private"));
    // Nothing is sent while the clipboard is still open, so the host gets the finished contents
    // once, at closing.
    EXPECT_TRUE(host.sets.empty());
    win::CloseClipboard();
    EXPECT_EQ(host.sets, std::vector<std::string>{"Na\xc3\xa8ve \xc2\xa9\nend"});
    // Our own text coming back from the host leaves our other formats alone.
    EXPECT_TRUE(win::IsClipboardFormatAvailable(card));
    EXPECT_EQ(win::GetClipboardOwner(), Window(1));

    // Another program copies: our contents give way to its text.
    host.text = "new";
    fake.told.clear();
    // The query itself notices the changed host text, drops our formats and tells the old owner;
    // no window had to open the clipboard for it.
    EXPECT_FALSE(win::IsClipboardFormatAvailable(card));
    EXPECT_EQ(fake.told, std::vector<std::string>{"destroy to " + std::to_string(uintptr_t(Window(1)))});
    // The text came from outside, so no window owns it.
    EXPECT_EQ(win::GetClipboardOwner(), nullptr);
    ASSERT_TRUE(win::OpenClipboard(Window(2)));
    EXPECT_EQ(Contents(win::GetClipboardData(win::CF_TEXT)), std::string("new\0", 4));
    win::CloseClipboard();

    // Copying without text clears the host, so no stale text is pasted elsewhere.
    ASSERT_TRUE(win::OpenClipboard(Window(2)));
    win::EmptyClipboard();
    win::SetClipboardData(card, Bytes("only private"));
    win::CloseClipboard();
    // An empty string is sent on purpose, replacing "new" in the host. The private format must
    // survive this too, as the next check shows.
    EXPECT_EQ(host.sets.back(), "");
    EXPECT_TRUE(win::IsClipboardFormatAvailable(card));
}

// The host receives finished text and has no way to ask for a promise later, so closing has to
// render promised text first. The log size of 1 shows that the owner was asked once.
TEST_F(ClipboardTest, PromisedTextIsRenderedForTheHostAtClose) {
    FakeHost host;
    win::SetClipboardHost(&host);
    fake.rendered = std::string("rendered\r\n\0", 11);
    ASSERT_TRUE(win::OpenClipboard(Window(1)));
    win::EmptyClipboard();
    win::SetClipboardData(win::CF_TEXT, nullptr);
    win::CloseClipboard();
    EXPECT_EQ(host.sets, std::vector<std::string>{"rendered\n"});
    EXPECT_EQ(fake.told.size(), 1u);
}

// With a host that fails in both directions the clipboard must keep working on its own: the host's
// text is not offered, and the failed transfer at closing does not disturb our data.
TEST_F(ClipboardTest, AnUnavailableHostLeavesTheClipboardToUs) {
    FakeHost host;
    host.available = false;
    host.text = "ignored";
    win::SetClipboardHost(&host);
    EXPECT_FALSE(win::IsClipboardFormatAvailable(win::CF_TEXT));
    ASSERT_TRUE(win::OpenClipboard(Window(1)));
    win::EmptyClipboard();
    win::SetClipboardData(win::CF_TEXT, Bytes(std::string("mine\0", 5)));
    win::CloseClipboard();
    EXPECT_TRUE(win::IsClipboardFormatAvailable(win::CF_TEXT));
    ASSERT_TRUE(win::OpenClipboard(Window(1)));
    // The host still reports failure, so the text can only have come from our own contents.
    EXPECT_EQ(Contents(win::GetClipboardData(win::CF_TEXT)), std::string("mine\0", 5));
    win::CloseClipboard();
}

}  // namespace

namespace {

// UTF-8 text has a format of its own, which spares it the trip through the smaller character set
// of CF_TEXT.
TEST_F(ClipboardTest, Utf8TextGoesToTheHostAsItIs) {
    FakeHost host;
    win::SetClipboardHost(&host);
    ASSERT_TRUE(win::OpenClipboard(Window(1)));
    win::EmptyClipboard();
    // Both forms put: the host takes the UTF-8 one, not a conversion of CF_TEXT.
    win::SetClipboardData(win::CF_TEXT, Bytes(std::string("a\xb7\r\n\0", 5)));
    // The two forms hold different characters on purpose, so the text recorded by the host shows
    // which one was used. This form has a plain line feed and no closing zero.
    win::SetClipboardData(win::Utf8TextFormat(), Bytes("a\xe2\x80\xa2\n"));
    win::CloseClipboard();
    EXPECT_EQ(host.sets, std::vector<std::string>{"a\xe2\x80\xa2\n"});

    // Host text arrives in both formats.
    host.text = "x\xc3\xa9";
    ASSERT_TRUE(win::OpenClipboard(Window(1)));
    // The UTF-8 form arrives with the host's bytes unchanged, while CF_TEXT is converted and gets
    // its zero: 3 bytes each, but not the same ones.
    EXPECT_EQ(Contents(win::GetClipboardData(win::Utf8TextFormat())), "x\xc3\xa9");
    EXPECT_EQ(Contents(win::GetClipboardData(win::CF_TEXT)), std::string("x\x8e\0", 3));
    win::CloseClipboard();
    // The format is an ordinary registered one, so registering its name in lower case finds the
    // same number.
    EXPECT_EQ(win::Utf8TextFormat(), win::RegisterClipboardFormat("utf8_string"));
}

}  // namespace
