/* Test extension libraries, built in C against the extension headers only.
 * One source, several libraries: the macro the build defines chooses which.
 *   EXT_CLASSES   three class entries and a main entry (one waits for a later one)
 *   EXT_MUTUAL    two class entries that need each other
 *   EXT_NULLCLASS a class entry that creates no class
 *   EXT_POSTBAD   a class entry whose post-requisite is never registered
 *   EXT_COMMANDS  external commands and functions
 *   EXT_SHADOW    a second library with a command of the same name
 *   EXT_PLAIN     nothing at all (a plain library, or one that is freed)
 *   EXT_XDRAW     drawing procedures
 *   EXT_XDRAW_FILL  drawing procedures that draw, through the program's services
 */
#include <stddef.h>
#include <string.h>

#include "platform/sys/extension_interface.h"
#include "platform/sys/extension_resources.h"

/* Plays the extension's side of the interface, so that tests can watch the program's side. Class
   variants hand out a table of entry functions, which the program asks for requirements and then
   for a class. Command variants fill a parameter block, call back into the program through it and
   leave their answer in returnHandle. Drawing variants give parallel arrays of names and
   procedures. Tests see the outcome in exported counters and logs or in the returned text.
   Variants that share a name such as kEntries or kStrings cannot be built together. */
#define EXPORT __attribute__((visibility("default")))

/* What the program asked of the library, for the tests to read. */
EXPORT int ext_test_init_calls = 0;
/* Holds the first sixteen codes in call order; later ones are counted but not stored. */
EXPORT int ext_test_codes[16];
EXPORT int ext_test_code_count = 0;

/* A seventeenth call raises ext_test_init_calls to 17 and leaves ext_test_code_count at 16, so
   readers can trust the latter as the log's length. The attribute is for variants that never call
   it. */
__attribute__((unused)) static void Note(int code) {
    ++ext_test_init_calls;
    if (ext_test_code_count < 16) ext_test_codes[ext_test_code_count++] = code;
}

#if defined(EXT_CLASSES) || defined(EXT_MUTUAL) || defined(EXT_NULLCLASS) || defined(EXT_POSTBAD)

/* Creates a class with the same data and instance sizes as its superclass. The result is null when
   the superclass is not registered or the program refuses the new class. */
__attribute__((unused)) static struct ClassRecord* MakeClass(uint32_t id, uint32_t superId, uint16_t firstVersion, uint16_t secondVersion) {
    struct ClassRecord* super = _GTN_GETCLASSPTR(superId);
    const LumbraClassRecordView* view = (const LumbraClassRecordView*)(const void*)super;
    if (super == NULL) return NULL;
    struct ClassRecord* cls = _GTN_NEWCLASS(id, super, view->classDataSize, 0, view->instanceSize, 1);
    /* The two versions take four bytes inside the class record, so they are written only when the
       record is large enough to hold them. */
    if (cls != NULL && view->classDataSize >= LUMBRA_CLASS_VARIABLES_OFFSET + 4) {
        uint16_t words[2] = {firstVersion, secondVersion};
        memcpy((unsigned char*)(void*)cls + LUMBRA_CLASS_VARIABLES_OFFSET, words, sizeof words);
    }
    return cls;
}

#define SIMPLE_ROOT LUMBRA_CLASS_ID('S', 'O', 'B', 'J')
#define OBJECT_ROOT LUMBRA_CLASS_ID('O', 'B', 'J', '_')
#endif

#if defined(EXT_CLASSES)
/* A needs B, which stands after it (versions do not matter below the simple
 * root); C descends from the object root with versions 3 and 4, and A's
 * post-requisite asks for exactly those. */
static const LumbraClassRequirement kNeedsB[] = {{LUMBRA_CLASS_ID('X', 't', 'B', '_'), 9, 9}, {0, 0, 0}};
/* A zero id ends each list. The 3 and 4 must stay equal to the versions EntryC passes to
   MakeClass. */
static const LumbraClassRequirement kNeedsC34[] = {{LUMBRA_CLASS_ID('X', 't', 'C', '_'), 3, 4}, {0, 0, 0}};

/* Questions about requirements are answered before Note, so the log shows when A is created and
   not how often it was asked. */
static intptr_t EntryA(uint16_t code) {
    if (code == LUMBRA_ENTRY_PREREQUISITES) return (intptr_t)kNeedsB;
    if (code == LUMBRA_ENTRY_POSTREQUISITES) return (intptr_t)kNeedsC34;
    Note('A');
    return (intptr_t)MakeClass(LUMBRA_CLASS_ID('X', 't', 'A', '_'), SIMPLE_ROOT, 0, 0);
}
/* Zero in reply to a requirement question means there are none, so B can be made in the first
   pass. */
static intptr_t EntryB(uint16_t code) {
    if (code != LUMBRA_ENTRY_INITIALISE) return 0;
    Note('B');
    return (intptr_t)MakeClass(LUMBRA_CLASS_ID('X', 't', 'B', '_'), SIMPLE_ROOT, 0, 0);
}
static intptr_t EntryC(uint16_t code) {
    if (code != LUMBRA_ENTRY_INITIALISE) return 0;
    Note('C');
    return (intptr_t)MakeClass(LUMBRA_CLASS_ID('X', 't', 'C', '_'), OBJECT_ROOT, 3, 4);
}
/* A must stand before B, or the second pass would never be needed. The null ends the table. */
static const LumbraEntryFunction kEntries[] = {EntryA, EntryB, EntryC, NULL};

/* The main entry names no requirements of its own, so it initialises in the first pass, after B
   and C. */
EXPORT intptr_t _gTN_TDLLMain(uint16_t code) {
    if (code == LUMBRA_ENTRY_CLASS_ENTRIES) return (intptr_t)kEntries;
    if (code == LUMBRA_ENTRY_INITIALISE) Note('M');
    return 0;
}
#endif

#if defined(EXT_MUTUAL)
/* P and Q name each other, so neither is ever asked to create its class. */
static const LumbraClassRequirement kNeedsQ[] = {{LUMBRA_CLASS_ID('X', 't', 'Q', '_'), 0, 0}, {0, 0, 0}};
static const LumbraClassRequirement kNeedsP[] = {{LUMBRA_CLASS_ID('X', 't', 'P', '_'), 0, 0}, {0, 0, 0}};
static intptr_t EntryP(uint16_t code) {
    if (code == LUMBRA_ENTRY_PREREQUISITES) return (intptr_t)kNeedsQ;
    if (code != LUMBRA_ENTRY_INITIALISE) return 0;
    return (intptr_t)MakeClass(LUMBRA_CLASS_ID('X', 't', 'P', '_'), SIMPLE_ROOT, 0, 0);
}
static intptr_t EntryQ(uint16_t code) {
    if (code == LUMBRA_ENTRY_PREREQUISITES) return (intptr_t)kNeedsP;
    if (code != LUMBRA_ENTRY_INITIALISE) return 0;
    return (intptr_t)MakeClass(LUMBRA_CLASS_ID('X', 't', 'Q', '_'), SIMPLE_ROOT, 0, 0);
}
static const LumbraEntryFunction kEntries[] = {EntryP, EntryQ, NULL};
/* Answers zero to initialise as well, since this library has nothing to set up beyond its classes. */
EXPORT intptr_t _gTN_TDLLMain(uint16_t code) {
    return code == LUMBRA_ENTRY_CLASS_ENTRIES ? (intptr_t)kEntries : 0;
}
#endif

#if defined(EXT_NULLCLASS)
/* Zero serves twice here: asked for requirements it means none, and asked to initialise it means
   no class was made. */
static intptr_t EntryNull(uint16_t code) {
    (void)code;
    return 0;
}
static const LumbraEntryFunction kEntries[] = {EntryNull, NULL};
EXPORT intptr_t _gTN_TDLLMain(uint16_t code) {
    return code == LUMBRA_ENTRY_CLASS_ENTRIES ? (intptr_t)kEntries : 0;
}
#endif

#if defined(EXT_POSTBAD)
static const LumbraClassRequirement kNeedsMissing[] = {{LUMBRA_CLASS_ID('Z', 'Z', 'Z', 'Z'), 0, 0}, {0, 0, 0}};
/* No prerequisite holds this class back, so it is created first and the missing post-requisite is
   noticed only afterwards. */
static intptr_t EntryLonely(uint16_t code) {
    if (code == LUMBRA_ENTRY_POSTREQUISITES) return (intptr_t)kNeedsMissing;
    if (code != LUMBRA_ENTRY_INITIALISE) return 0;
    return (intptr_t)MakeClass(LUMBRA_CLASS_ID('X', 't', 'L', '_'), SIMPLE_ROOT, 0, 0);
}
static const LumbraEntryFunction kEntries[] = {EntryLonely, NULL};
EXPORT intptr_t _gTN_TDLLMain(uint16_t code) {
    return code == LUMBRA_ENTRY_CLASS_ENTRIES ? (intptr_t)kEntries : 0;
}
#endif

#if defined(EXT_COMMANDS) || defined(EXT_SHADOW)

/* Copies exactly length bytes into a new handle, so callers count the ending zero themselves:
   "mixed" is passed with 6. */
static LumbraHandle NewText(LumbraParamBlock* block, const char* text, size_t length);

#endif

#if defined(EXT_COMMANDS)
/* 30003 is the bare prefix, 30004 names no export, 30012 is missing, so
 * 30013 is never read. */
static const LumbraStringEntry kStrings[] = {
    {30000, "XCMDxEcho"}, {30001, "XFCNxEcho"},     {30002, "XCMDMixedCase"}, {30003, "XCMD"},
    {30004, "XCMDnoExport"}, {30005, "XCMDxRequests"}, {30006, "XFCNxJunk"}, {30007, "XCMDxPass"},
    {30008, "XCMDxFail"},  {30009, "XCMDxHook"},     {30010, "plain text"},  {30011, "XFCNxPass"},
    {30013, "XCMDafterGap"},
};
/* The count comes from the array, so entries can be added without touching this line. */
LUMBRA_RESOURCE_TABLE = {LUMBRA_RESOURCES_VERSION, sizeof kStrings / sizeof kStrings[0], kStrings, 0, 0};

/* The C++ side of a test may look at the block while the routine runs. */
EXPORT void (*ext_test_hook)(LumbraParamBlock* block) = NULL;
/* Stays 0 if control never returned from the failing callback in xFail; 1 means it returned with
   result 1, and 2 means another result. */
EXPORT int ext_test_after_error = 0;

/* Sends one request through the block and returns its result. The outputs are cleared so that no
   earlier answer can pass for a new one, and the result starts at 99 so that an unanswered request
   shows. Answers last only until the next call. */
static uint16_t Request(LumbraParamBlock* block, uint16_t code, intptr_t in0, intptr_t in1, intptr_t in2) {
    block->requestCode = code;
    block->requestIn[0] = in0;
    block->requestIn[1] = in1;
    block->requestIn[2] = in2;
    block->requestOut[0] = block->requestOut[1] = block->requestOut[2] = block->requestOut[3] = 0;
    block->requestResult = 99;
    block->callbackEntry();
    return block->requestResult;
}

/* The reply text of xRequests, one line per request. */
static char reply[8192];
static size_t replyLength;

/* A piece that does not fit is dropped whole, so the reply stays zero-ended and within its buffer. */
static void Put(const char* text) {
    size_t n = strlen(text);
    if (replyLength + n + 1 >= sizeof reply) return;
    memcpy(reply + replyLength, text, n);
    replyLength += n;
    reply[replyLength] = 0;
}
static void PutNumber(intptr_t value) {
    char digits[32];
    int n = 0;
    /* Adding one before the sign change keeps the most negative value from overflowing. For -12
       this gives 11, then 12. */
    unsigned long long magnitude = value < 0 ? (unsigned long long)(-(value + 1)) + 1u : (unsigned long long)value;
    if (value < 0) Put("-");
    /* Runs at least once, so zero prints as 0. Digits come out lowest first and are put out in
       reverse below. */
    do {
        digits[n++] = (char)('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    while (n > 0) {
        char c[2] = {digits[--n], 0};
        Put(c);
    }
}
static void PutCounted(const unsigned char* counted) {
    char text[257];
    memcpy(text, counted + 1, counted[0]);
    text[counted[0]] = 0;
    Put(text);
}
/* "code result out0" */
static void Line(uint16_t code, LumbraParamBlock* block) {
    PutNumber(code);
    Put(" ");
    PutNumber(block->requestResult);
    Put(" ");
    PutNumber(block->requestOut[0]);
    Put("\r");
}
/* For requests whose answer lies in memory or behind a pointer, where printing the raw output
   would show only an address. */
static void LineText(uint16_t code, LumbraParamBlock* block, const char* text) {
    PutNumber(code);
    Put(" ");
    PutNumber(block->requestResult);
    Put(" ");
    Put(text);
    Put("\r");
}
static void LineCounted(uint16_t code, LumbraParamBlock* block, const unsigned char* counted) {
    char text[257];
    memcpy(text, counted + 1, counted[0]);
    text[counted[0]] = 0;
    LineText(code, block, text);
}
/* Prints the text before disposing of it, because the dispose request overwrites the block's
   result and outputs. The handle must hold zero-ended text and is gone afterwards. */
static void LineHandle(uint16_t code, LumbraParamBlock* block) {
    LumbraHandle handle = (LumbraHandle)block->requestOut[0];
    LineText(code, block, handle != 0 ? (const char*)LumbraHandleData(handle) : "(none)");
    if (handle != 0) Request(block, LUMBRA_DISPOSE_HANDLE, (intptr_t)handle, 0, 0);
}

/* Uses the block for its own request, so a caller must read any earlier answer first. Returns 0
   when the program gives no handle. */
static LumbraHandle NewText(LumbraParamBlock* block, const char* text, size_t length) {
    if (Request(block, LUMBRA_NEW_HANDLE, (intptr_t)length, 0, 0) != 0) return 0;
    LumbraHandle handle = (LumbraHandle)block->requestOut[0];
    memcpy(LumbraHandleData(handle), text, length);
    return handle;
}

/* Turns a pointer into the integer form that the request inputs take. */
#define C(text) ((intptr_t)(const void*)(text))

/* Answers with a two-digit argument count, a colon and the arguments joined by commas: a and b
   give 02:a,b. */
EXPORT void xEcho(LumbraParamBlock* block) {
    char text[1024];
    size_t n = 0;
    int i;
    text[n++] = (char)('0' + block->argCount / 10);
    text[n++] = (char)('0' + block->argCount % 10);
    text[n++] = ':';
    for (i = 0; i < block->argCount; ++i) {
        const char* arg = (const char*)LumbraHandleData(block->argHandles[i]);
        size_t m = strlen(arg);
        if (i > 0) text[n++] = ',';
        /* Keeps room for the closing zero; an argument that would not fit ends the list. */
        if (n + m + 2 >= sizeof text) break;
        memcpy(text + n, arg, m);
        n += m;
    }
    /* Each handle found beyond argCount adds an exclamation mark, so stray arguments become
       visible. */
    for (i = block->argCount; i < LUMBRA_MAX_EXTERNAL_ARGS; ++i)
        if (block->argHandles[i] != 0) text[n++] = '!';
    text[n] = 0;
    block->returnHandle = NewText(block, text, n + 1);
}

EXPORT void MixedCase(LumbraParamBlock* block) { block->returnHandle = NewText(block, "mixed", 6); }
/* The function is exported, but its name stands after the gap in the string table. Getting "gap"
   back would mean the table was read past the missing number. */
EXPORT void afterGap(LumbraParamBlock* block) { block->returnHandle = NewText(block, "gap", 4); }

/* "abc", a zero byte and more. */
EXPORT void xJunk(LumbraParamBlock* block) { block->returnHandle = NewText(block, "abc\0junk", 8); }

/* Sets both passOn and a return value, so a test can see how the program treats the two together. */
EXPORT void xPass(LumbraParamBlock* block) {
    block->passOn = 1;
    block->returnHandle = NewText(block, "passed", 7);
}

/* A command that fails inside a callback, then goes on. */
EXPORT void xFail(LumbraParamBlock* block) {
    /* Seven characters with an unclosed parenthesis, so the message cannot be carried out. */
    static const unsigned char bad[] = "\x07put (1 ";
    ext_test_after_error = 0;
    Request(block, LUMBRA_SEND_MESSAGE, C(bad), 0, 0);
    ext_test_after_error = block->requestResult == 1 ? 1 : 2;
    /* Still returns a value after the error, so a test can check what becomes of it. */
    block->returnHandle = NewText(block, "lost", 5);
}

/* Without a hook it does nothing and leaves returnHandle as it was. */
EXPORT void xHook(LumbraParamBlock* block) {
    if (ext_test_hook != 0) ext_test_hook(block);
}

/* Sends the requests one after another and writes their outcomes as lines of one text. Each line
   must be written before the next request, which overwrites the block. The number that starts a
   line is the request's code, typed by hand beside its named constant. */
EXPORT void xRequests(LumbraParamBlock* block) {
    unsigned char counted[256];
    char bytes[16];
    float real = 0;
    const char* cursor;
    /* The buffer is static, so without this a second call would add to the first one's text. */
    replyLength = 0;
    reply[0] = 0;

    /* Literals are split after the length because a digit or a letter from a to f would be read as
       part of the hex escape. */
    Request(block, LUMBRA_EVAL_EXPRESSION, C("\x05" "1 + 2"), 0, 0);
    LineHandle(2, block);
    /* An unfinished expression; only the result and the raw output are recorded, since no text is
       expected. */
    Request(block, LUMBRA_EVAL_EXPRESSION, C("\x03" "1 +"), 0, 0);
    Line(2, block);
    Request(block, LUMBRA_SEND_CARD_MESSAGE, C("\x05" "1 + 2"), 0, 0);
    Line(1, block);
    /* This send puts 43 and the one below puts 42, so a test can tell which of them took effect. */
    Request(block, LUMBRA_SEND_CARD_MESSAGE, C("\x06" "put 43"), 0, 0);
    Line(1, block);
    Request(block, LUMBRA_SEND_MESSAGE, C("\x0b" "nosuchthing"), 0, 0);
    Line(5, block);
    Request(block, LUMBRA_SEND_MESSAGE, C("\x06" "put 42"), 0, 0);
    Line(5, block);
    Request(block, LUMBRA_STRING_LENGTH, C("hello"), 0, 0);
    Line(3, block);
    /* The pattern is counted and in capitals, the text zero-ended and in small letters. The output
       is read as a pointer into the text, so a match that ignores case would print llo. */
    Request(block, LUMBRA_STRING_MATCH, C("\x02" "LL"), C("hello"), 0);
    LineText(4, block, block->requestOut[0] != 0 ? (const char*)block->requestOut[0] : "(none)");

    memcpy(bytes, "abcdefgh", 8);
    /* Clears three bytes from the second one on. The a before them and the e after them must
       survive, which checks both edges. */
    Request(block, LUMBRA_ZERO_BYTES, C(bytes + 1), 3, 0);
    LineText(6, block, bytes[0] == 'a' && bytes[1] == 0 && bytes[3] == 0 && bytes[4] == 'e' ? "zeroed" : "wrong");
    /* A negative count, then a null address: only the program's answers are recorded. */
    Request(block, LUMBRA_ZERO_BYTES, C(bytes), -1, 0);
    Line(6, block);
    Request(block, LUMBRA_ZERO_BYTES, 0, 4, 0);
    Line(6, block);

    Request(block, LUMBRA_PASCAL_TO_ZERO, C("\x02" "ab"), 0, 0);
    LineHandle(7, block);

    /* Filled with x so that a write past the limit can be seen. */
    memset(counted, 'x', sizeof counted);
    /* A limit of 3 leaves room for the length byte and two characters, at indices 0 to 2. Index 3
       must therefore still hold x. */
    Request(block, LUMBRA_ZERO_TO_PASCAL, C("xyz"), C(counted), 3);
    LineCounted(8, block, counted);
    LineText(8, block, counted[3] == 'x' ? "kept" : "overrun");
    Request(block, LUMBRA_ZERO_TO_PASCAL, C("xyz"), C(counted), 0);
    LineCounted(8, block, counted);
    Request(block, LUMBRA_ZERO_TO_PASCAL, C("xyz"), 0, 0);
    Line(8, block);

    Request(block, LUMBRA_STRING_TO_LONG, C("\x03" "-12"), 0, 0);
    Line(9, block);
    Request(block, LUMBRA_STRING_TO_LONG, C("\x01" "q"), 0, 0);
    Line(9, block);
    Request(block, LUMBRA_STRING_TO_NUM, C("\x01" "x"), 0, 0);
    Line(10, block);
    Request(block, LUMBRA_STRING_TO_NUM, C("\x02" "-5"), 0, 0);
    Line(10, block);
    /* Capitals and small letters are tried separately, to show whether case matters. */
    Request(block, LUMBRA_STRING_TO_BOOL, C("\x04" "TRUE"), 0, 0);
    Line(11, block);
    Request(block, LUMBRA_STRING_TO_BOOL, C("\x04" "true"), 0, 0);
    Line(11, block);
    Request(block, LUMBRA_STRING_TO_BOOL, C("\x05" "false"), 0, 0);
    Line(11, block);
    /* The number is written through the second input, not into an output. 2.5 has an exact binary
       form, so comparing with == is sound. */
    Request(block, LUMBRA_STRING_TO_EXT, C("\x03" "2.5"), C(&real), 0);
    LineText(12, block, real == 2.5f ? "2.5" : "wrong");
    Request(block, LUMBRA_STRING_TO_EXT, C("\x02" "zz"), C(&real), 0);
    Line(12, block);

    /* As a signed 32-bit number this is -1, as an unsigned one 4294967295. The two requests show
       which reading each conversion uses. */
    Request(block, LUMBRA_LONG_TO_STRING, (intptr_t)0xFFFFFFFFu, C(counted), 0);
    LineCounted(13, block, counted);
    Request(block, LUMBRA_NUM_TO_STRING, (intptr_t)0xFFFFFFFFu, C(counted), 0);
    LineCounted(14, block, counted);
    /* 255 needs two hex digits where four are asked for, and 0x12345 below needs five where two
       are asked for. */
    Request(block, LUMBRA_NUM_TO_HEX, 255, 4, C(counted));
    LineCounted(15, block, counted);
    Request(block, LUMBRA_NUM_TO_HEX, 0x12345, 2, C(counted));
    LineCounted(15, block, counted);
    Request(block, LUMBRA_BOOL_TO_STRING, 1, C(counted), 0);
    LineCounted(16, block, counted);
    Request(block, LUMBRA_BOOL_TO_STRING, 0, C(counted), 0);
    LineCounted(16, block, counted);
    /* Set again because the failed conversion above was given this variable to write to. */
    real = 2.5f;
    Request(block, LUMBRA_EXT_TO_STRING, C(&real), C(counted), 0);
    LineCounted(17, block, counted);

    {
        LumbraHandle value = NewText(block, "v1\0", 3);
        Request(block, LUMBRA_SET_GLOBAL, C("\x04" "gExt"), (intptr_t)value, 0);
        Line(19, block);
        /* The handle is disposed of before the global is read back, so the next request shows what
           the program kept for itself. The name there differs in case from the one that was set. */
        Request(block, LUMBRA_DISPOSE_HANDLE, (intptr_t)value, 0, 0);
    }
    Request(block, LUMBRA_GET_GLOBAL, C("\x04" "GEXT"), 0, 0);
    LineHandle(18, block);
    Request(block, LUMBRA_GET_GLOBAL, C("\x05" "gNone"), 0, 0);
    LineHandle(18, block);

    {
        uint16_t code;
        /* Codes that leave 2 when divided by 3 get a counted name and the others the number 1: 20
           and 23 get the name, 21 and 22 the number. The choice relies on how the codes are
           numbered. */
        for (code = LUMBRA_GET_FIELD_BY_NAME; code <= LUMBRA_SET_FIELD_BY_ID; ++code) {
            Request(block, code, 1, code % 3 == 2 ? C("\x01" "a") : 1, 0);
            Line(code, block);
        }
        for (code = LUMBRA_GET_WP_FIELD_BY_NAME; code <= LUMBRA_SET_WP_FIELD_BY_ID; ++code) {
            Request(block, code, 1, code % 3 == 2 ? C("\x01" "a") : 1, 0);
            Line(code, block);
        }
    }

    Request(block, LUMBRA_STRING_EQUAL, C("\x03" "AbC"), C("\x03" "abc"), 0);
    Line(26, block);
    /* Equal up to the shorter length, so comparing only the common part would wrongly call them
       the same. */
    Request(block, LUMBRA_STRING_EQUAL, C("\x03" "abc"), C("\x04" "abcd"), 0);
    Line(26, block);
    Request(block, LUMBRA_RETURN_TO_PASCAL, C("ab\rcd"), C(counted), 0);
    LineCounted(27, block, counted);
    cursor = "ab\rcd";
    /* The address of cursor is passed, because the service moves the pointer itself. */
    Request(block, LUMBRA_SCAN_TO_RETURN, C(&cursor), 0, 0);
    LineText(28, block, *cursor == '\r' ? "at return" : "wrong");
    Request(block, LUMBRA_SCAN_TO_RETURN, 0, 0, 0);
    Line(28, block);
    /* Goes on from where the last scan stopped. The check for d just before the zero proves it
       stopped at this string's end. */
    Request(block, LUMBRA_SCAN_TO_ZERO, C(&cursor), 0, 0);
    LineText(39, block, *cursor == 0 && cursor[-1] == 'd' ? "at zero" : "wrong");

    Request(block, LUMBRA_NEW_HANDLE, 10, 0, 0);
    {
        /* Taken out of the block at once, since the next request clears the outputs. */
        LumbraHandle handle = (LumbraHandle)block->requestOut[0];
        LineText(107, block, handle != 0 && LumbraHandleSize(handle) == 10 ? "made" : "none");
        Request(block, LUMBRA_GET_HANDLE_SIZE, (intptr_t)handle, 0, 0);
        Line(109, block);
        Request(block, LUMBRA_SET_HANDLE_SIZE, (intptr_t)handle, 20, 0);
        Line(110, block);
        Request(block, LUMBRA_GET_HANDLE_SIZE, (intptr_t)handle, 0, 0);
        Line(109, block);
        /* A negative size is tried on a live handle, which still has to be disposed of below. */
        Request(block, LUMBRA_SET_HANDLE_SIZE, (intptr_t)handle, -1, 0);
        Line(110, block);
        Request(block, LUMBRA_DISPOSE_HANDLE, (intptr_t)handle, 0, 0);
        Line(108, block);
    }
    Request(block, LUMBRA_NEW_HANDLE, -1, 0, 0);
    Line(107, block);

    /* This and the next three codes are sent as bare numbers without arguments; a 99 in the line
       would mean that no answer was written. */
    Request(block, 111, 0, 0, 0);
    Line(111, block);
    Request(block, 112, 0, 0, 0);
    Line(112, block);
    Request(block, 29, 0, 0, 0);
    Line(29, block);
    Request(block, 500, 0, 0, 0);
    Line(500, block);

    Request(block, LUMBRA_FRAME_SIZE, 0, 0, 0);
    Line(113, block);
    /* The size line carries two more outputs, joined by an x; they must be read before the next
       request. */
    PutNumber(block->requestOut[2]);
    Put("x");
    PutNumber(block->requestOut[3]);
    Put("\r");
    Request(block, LUMBRA_WINDOW_HANDLES, 0, 0, 0);
    /* Window handles differ from run to run, so only whether the two are equal is recorded. */
    LineText(114, block, block->requestOut[0] == block->requestOut[3] ? "same" : "differ");

    Request(block, LUMBRA_GET_PART_DATA, C("card button 1"), 0, 0);
    Line(115, block);
    Request(block, LUMBRA_SET_PART_TEXT, C("card button 1"), C("hi"), 2);
    Line(116, block);
    /* A negative length with the same part and text as the valid call above. */
    Request(block, LUMBRA_SET_PART_TEXT, C("card button 1"), C("hi"), -2);
    Line(116, block);
    Request(block, LUMBRA_GET_PART_HANDLE, C("card button 1"), 0, 0);
    Line(117, block);

    /* Comes last because making the handle reuses the block; the added one takes in the ending
       zero. */
    block->returnHandle = NewText(block, reply, replyLength + 1);
    (void)PutCounted;
}
#endif

#if defined(EXT_SHADOW)
/* Uses the same number and name as the first entry of the commands library, so the answer "shadow"
   tells which library was asked. */
static const LumbraStringEntry kStrings[] = {{30000, "XCMDxEcho"}};
LUMBRA_RESOURCE_TABLE = {LUMBRA_RESOURCES_VERSION, 1, kStrings, 0, 0};

/* Fills the block by hand, since Request belongs to the commands variant. */
static LumbraHandle NewText(LumbraParamBlock* block, const char* text, size_t length) {
    block->requestCode = LUMBRA_NEW_HANDLE;
    block->requestIn[0] = (intptr_t)length;
    block->callbackEntry();
    if (block->requestResult != 0) return 0;
    memcpy(LumbraHandleData((LumbraHandle)block->requestOut[0]), text, length);
    return (LumbraHandle)block->requestOut[0];
}
EXPORT void xEcho(LumbraParamBlock* block) { block->returnHandle = NewText(block, "shadow", 7); }
#endif

#if defined(EXT_XDRAW)
/* Logs 1 only when called with zero, so a wrong argument shows up as a question mark. */
static intptr_t DrawOne(intptr_t argument) {
    Note(argument == 0 ? '1' : '?');
    return 0;
}
static intptr_t DrawTwo(intptr_t argument) {
    Note(argument == 0 ? '2' : '?');
    return 0;
}
/* The two names mix capitals differently, which lets a test check that lookup keys are folded. */
static const unsigned char kOne[] = "\x07" "DrawOne";
static const unsigned char kTwo[] = "\x07" "drawTWO";
static const unsigned char* const kNames[] = {kOne, kTwo};
static const LumbraXDrawProcedure kProcedures[] = {DrawOne, DrawTwo};
/* Name and procedure at the same index belong together, and the return value is the length of both
   arrays. They are static, so the pointers stay valid after the call. */
EXPORT int32_t _gTN_XDrawProcEntry(const unsigned char* const** names, const LumbraXDrawProcedure** procedures) {
    *names = kNames;
    *procedures = kProcedures;
    return 2;
}
#endif

#if defined(EXT_XDRAW_FILL)
/* How often each procedure drew, and the view it drew last. */
EXPORT int ext_test_fill_calls = 0;
EXPORT int ext_test_cross_calls = 0;
EXPORT intptr_t ext_test_last_view = 0;

/* Must match the real signature of the view's operation, because the function is found by name and
   cast without a check. */
typedef intptr_t (*RectangleMethod)(void* self, LumbraRect* out);
static const uint8_t kBlack[8] = {0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff};

/* The view's rectangle, asked of the view by its operation. */
static LumbraRect ViewRect(intptr_t view) {
    /* Stays all zero if the view's class has no such operation. */
    LumbraRect r = {0, 0, 0, 0};
    /* An object begins with a pointer to its class, so view must not be zero here. */
    struct ClassRecord* cls = *(struct ClassRecord**)(void*)view;
    RectangleMethod get = (RectangleMethod)_GTN_GETMETHODFUNCTION(cls, _GTN_GETHASHCODE("GetRectangle"));
    if (get != 0) get((void*)view, &r);
    return r;
}

/* Black inside the view, 4 pixels in from each side. */
static intptr_t FillInset(intptr_t view) {
    LumbraRect r, inside;
    if (view == 0) return 0; /* the call at the end of initialisation */
    ++ext_test_fill_calls;
    ext_test_last_view = view;
    r = ViewRect(view);
    /* Top and left grow while bottom and right shrink: 10 to 50 becomes 14 to 46. A view under 8
       pixels wide or high would turn the rectangle inside out. */
    inside.top = (int16_t)(r.top + 4);
    inside.left = (int16_t)(r.left + 4);
    inside.bottom = (int16_t)(r.bottom - 4);
    inside.right = (int16_t)(r.right - 4);
    LumbraDrawRectFill(&inside, kBlack);
    return 0;
}

/* A line corner to corner, past the view's edges (the clip keeps it inside
 * the frame), in the port's fore colour. */
static intptr_t Cross(intptr_t view) {
    LumbraRect r;
    /* Returns before counting, so the call made at initialisation does not appear as a drawing. */
    if (view == 0) return 0;
    ++ext_test_cross_calls;
    ext_test_last_view = view;
    r = ViewRect(view);
    /* Each end goes 10 pixels beyond its corner: a view from 30 to 90 across gets a line from 20
       to 100. */
    LumbraDrawLine((int16_t)(r.left - 10), (int16_t)(r.top - 10), (int16_t)(r.right + 10), (int16_t)(r.bottom + 10));
    return 0;
}

/* The length byte must equal the number of letters, 9 here and 5 below. */
static const unsigned char kFill[] = "\x09" "FillInset";
static const unsigned char kCross[] = "\x05" "Cross";
static const unsigned char* const kNames[] = {kFill, kCross};
static const LumbraXDrawProcedure kProcedures[] = {FillInset, Cross};
EXPORT int32_t _gTN_XDrawProcEntry(const unsigned char* const** names, const LumbraXDrawProcedure** procedures) {
    *names = kNames;
    *procedures = kProcedures;
    return 2;
}
#endif

#if defined(EXT_PLAIN)
/* With no entry function, name table or drawing entry, the file name decides its fate: the tests
   see it freed as a .dll and kept as a .sm. */
EXPORT int ext_test_plain = 1;
#endif
