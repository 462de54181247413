/* The interface between the program and its extension libraries.
 *
 * An extension library is a Linux shared object built against this header
 * (and extension_resources.h for its strings). The program loads the
 * libraries of one extension folder at start-up, in this order of file
 * names: "*.tdc", then "*.dll" (class extensions, or libraries of external
 * commands and functions), "*.sm" (plain libraries, only kept loaded) and
 * "*.xdt" (drawing procedures); letter case of the suffix does not matter.
 * A stack may bring its own library (the stack's file with ".DLL") when the
 * settings allow it.
 *
 * The records below are the program's own 16-bit records with every pointer
 * and handle widened to the host's size; their fields keep their order and
 * meaning. This header is C and C++; it is the whole contract.
 */
#ifndef LUMBRA_EXTENSION_INTERFACE_H
#define LUMBRA_EXTENSION_INTERFACE_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Handles ----------------------------------------------------------
 * Texts and memory pass as handles of the program's memory manager. A
 * handle leads to a record whose first two fields are the address of its
 * bytes and their count; the program moves the bytes only when the handle
 * is resized (request 110), so an address read from it is good until then.
 * Handles the library gets as "new" are its own to free (request 108) or to
 * hand back as a return value. */
typedef struct HandleRecord* LumbraHandle;
typedef struct LumbraHandleView {
    uint8_t* data;
    uint32_t size;
} LumbraHandleView;
static inline void* LumbraHandleData(LumbraHandle handle) {
    return handle != 0 ? (void*)((const LumbraHandleView*)(const void*)handle)->data : 0;
}
static inline uint32_t LumbraHandleSize(LumbraHandle handle) {
    return handle != 0 ? ((const LumbraHandleView*)(const void*)handle)->size : 0;
}

/* ---- Class extensions ---------------------------------------------------
 * A class-extension library exports its main entry under
 * LUMBRA_MAIN_ENTRY_SYMBOL. Entry functions take a code and answer a word:
 *   0  (class entry, at registration) its prerequisite list or 0
 *   1  (class entry, at registration) its post-requisite list or 0
 *   2  (main entry, once after loading) a null-ended array of class-entry
 *      functions, or 0
 *   3  (every entry, once, during initialisation) a class entry answers the
 *      class record of the class it created (0: failure); the main entry's
 *      answer is ignored.
 * Initialisation runs in passes: a class entry waits until every class of
 * its prerequisite list is registered (with equal version words for classes
 * descending from the object root, which keeps them in its first class
 * variable: first word the low half). Requirement lists stay the library's:
 * static data is fine; the program stops reading them after initialisation. */
#define LUMBRA_MAIN_ENTRY_SYMBOL "_gTN_TDLLMain"
typedef intptr_t (*LumbraEntryFunction)(uint16_t code);
#define LUMBRA_ENTRY_PREREQUISITES 0
#define LUMBRA_ENTRY_POSTREQUISITES 1
#define LUMBRA_ENTRY_CLASS_ENTRIES 2
#define LUMBRA_ENTRY_INITIALISE 3

/* The class runtime's calls a class entry makes its class with (the
 * runtime's own header has the rest), and the leading fields of a class
 * record; class variables start LUMBRA_CLASS_VARIABLES_OFFSET bytes in. */
struct ClassRecord;
struct ClassRecord* _GTN_NEWCLASS(uint32_t classId, struct ClassRecord* superclass, uint16_t classDataSize,
                                  uint16_t newOperations, uint16_t instanceSize, int32_t version);
struct ClassRecord* _GTN_GETCLASSPTR(uint32_t classId);
typedef struct LumbraClassRecordView {
    int32_t version;
    uint16_t bucketCount;
    uint16_t classDataSize; /* fixed part and class variables */
    uint16_t instanceSize;
} LumbraClassRecordView;
#define LUMBRA_CLASS_VARIABLES_OFFSET 48
#define LUMBRA_CLASS_ID(a, b, c, d) \
    ((uint32_t)(a) | (uint32_t)(b) << 8 | (uint32_t)(c) << 16 | (uint32_t)(d) << 24)

/* One requirement; a list ends with a class id of 0. */
typedef struct LumbraClassRequirement {
    uint32_t classId; /* four characters, the first in the lowest byte */
    uint16_t firstVersion;
    uint16_t secondVersion;
} LumbraClassRequirement;

/* One element of the extension registry. */
typedef struct LumbraExtensionEntry {
    void* library;             /* the library's handle; 0 once freed */
    uint32_t flags;            /* LUMBRA_ENTRY_* below */
    LumbraEntryFunction entry; /* 0 for plain and external-command libraries */
    void* first;               /* class entry: prerequisites until initialised; external
                                  library: the command-name dictionary */
    void* second;              /* post-requisites; or the function-name dictionary */
} LumbraExtensionEntry;

#define LUMBRA_ENTRY_EXTERNAL_LIBRARY 0x1000u
#define LUMBRA_ENTRY_NAMES_LOADED 0x2000u
#define LUMBRA_ENTRY_HAS_COMMANDS 0x4000u
#define LUMBRA_ENTRY_HAS_FUNCTIONS 0x8000u
#define LUMBRA_ENTRY_CLASS 0x40000000u
#define LUMBRA_ENTRY_INITIALISED 0x80000000u

/* A stack's own library, as the stack keeps it. */
typedef struct LumbraStackLibrary {
    void* library;
    uint32_t flags; /* LUMBRA_ENTRY_NAMES_LOADED, _HAS_COMMANDS, _HAS_FUNCTIONS */
    void* commands;
    void* functions;
} LumbraStackLibrary;

/* ---- Drawing procedures -------------------------------------------------
 * A drawing-procedure library exports LUMBRA_XDRAW_ENTRY_SYMBOL: it stores
 * an array of names (counted strings: a length byte and the characters) and
 * an array of procedures, and answers their count. Each procedure is called
 * once with 0 at the end of initialisation; the external-draw component
 * finds them by name, letter case ignored. */
#define LUMBRA_XDRAW_ENTRY_SYMBOL "_gTN_XDrawProcEntry"
typedef intptr_t (*LumbraXDrawProcedure)(intptr_t argument);
typedef int32_t (*LumbraXDrawProcEntry)(const unsigned char* const** names,
                                        const LumbraXDrawProcedure** procedures);

/* A procedure is called with the object handle of the external draw
 * object's view being drawn; its result is not used. It draws on the port
 * the program prepared (the card window's, or the part's kept picture), in
 * card coordinates, with the part's back and fore colours and clipped to
 * the inside of the part's frame, through the services below. It may ask
 * objects by operation: an object's first field is its class record, and
 * the function bound to a selector (_GTN_GETHASHCODE of the operation's
 * name, such as "GetRectangle" of the view or "GetModel") is called with the
 * object first and then the operation's arguments. It must not keep the
 * handle after returning.
 * Rectangles are top, left, bottom, right; a pattern is 8 rows of 8 bits,
 * set bits in the fore colour; colours are the program's colour values
 * (0x01000000 plus a palette entry, or 0x00bbggrr). */
typedef struct LumbraRect {
    int16_t top, left, bottom, right;
} LumbraRect;
typedef void (*LumbraMethodFunction)(void);
LumbraMethodFunction _GTN_GETMETHODFUNCTION(const struct ClassRecord* classRecord, uint32_t selector);
uint32_t _GTN_GETHASHCODE(const char* name);
void LumbraDrawRectFill(const LumbraRect* rect, const uint8_t* pattern);
void LumbraDrawRectFrame(const LumbraRect* rect);
void LumbraDrawOvalFill(const LumbraRect* rect, const uint8_t* pattern);
void LumbraDrawLine(int16_t fromH, int16_t fromV, int16_t toH, int16_t toV);
void LumbraSetForeColor(uint32_t color);
uint32_t LumbraGetForeColor(void);

/* ---- External commands and functions ------------------------------------
 * A library lists them in its strings from 30000 up (to the first missing or
 * empty one): "XCMDname" an external command, "XFCNname" an external
 * function, each the library's exported function "name", called as
 * LumbraExternalRoutine with a parameter block. The routine talks back by
 * filling requestCode and requestIn and calling callbackEntry(); the answer
 * is in requestResult (0 done, 1 failed, 2 unknown request) and requestOut.
 * Counted text: a length byte and up to 255 characters; C text: ended by a
 * zero byte. */
#define LUMBRA_EXTERNAL_STRINGS_FIRST 30000
#define LUMBRA_MAX_EXTERNAL_ARGS 16

typedef struct LumbraParamBlock {
    int16_t argCount;                                 /* 0 to 16 */
    LumbraHandle argHandles[LUMBRA_MAX_EXTERNAL_ARGS]; /* C texts; 0 past argCount */
    LumbraHandle returnHandle;                        /* set by the routine: C text, or 0 */
    uint8_t passOn;                                   /* nonzero: the message goes on */
    uint8_t reserved;
    void (*callbackEntry)(void);
    uint16_t requestCode;
    uint16_t requestResult;
    intptr_t requestIn[8];
    intptr_t requestOut[4];
} LumbraParamBlock;

typedef void (*LumbraExternalRoutine)(LumbraParamBlock* block);

/* Request results. */
#define LUMBRA_REQUEST_DONE 0
#define LUMBRA_REQUEST_FAILED 1
#define LUMBRA_REQUEST_NOT_IMPLEMENTED 2

/* Request codes, with their arguments (in[n] is requestIn[n], out[n]
 * requestOut[n]). Requests that write into the library's memory are told
 * how much there is and write no more. */
enum LumbraRequest {
    LUMBRA_SEND_CARD_MESSAGE = 1,  /* in[0] counted command; runs only a text that starts with a word */
    LUMBRA_EVAL_EXPRESSION = 2,    /* in[0] counted; out[0] new handle of the value */
    LUMBRA_STRING_LENGTH = 3,      /* in[0] C text; out[0] its length */
    LUMBRA_STRING_MATCH = 4,       /* in[0] counted pattern, in[1] C text; out[0] address or 0 */
    LUMBRA_SEND_MESSAGE = 5,       /* in[0] counted command, run as a built-in command */
    LUMBRA_ZERO_BYTES = 6,         /* in[0] address, in[1] count */
    LUMBRA_PASCAL_TO_ZERO = 7,     /* in[0] counted; out[0] new handle of C text */
    LUMBRA_ZERO_TO_PASCAL = 8,     /* in[0] C text, in[1] address, in[2] its size (0: 256) */
    LUMBRA_STRING_TO_LONG = 9,     /* in[0] counted; out[0] magnitude */
    LUMBRA_STRING_TO_NUM = 10,     /* in[0] counted; out[0] signed, -1 and failed when none */
    LUMBRA_STRING_TO_BOOL = 11,    /* in[0] counted "true"/"false" exactly */
    LUMBRA_STRING_TO_EXT = 12,     /* in[0] counted, in[1] address of a float */
    LUMBRA_LONG_TO_STRING = 13,    /* in[0] value, in[1] 256-byte counted buffer: unsigned */
    LUMBRA_NUM_TO_STRING = 14,     /* in[0] value, in[1] buffer: signed */
    LUMBRA_NUM_TO_HEX = 15,        /* in[0] value, in[1] digits, in[2] buffer */
    LUMBRA_BOOL_TO_STRING = 16,    /* in[0] flag, in[1] buffer */
    LUMBRA_EXT_TO_STRING = 17,     /* in[0] address of a float, in[1] buffer */
    LUMBRA_GET_GLOBAL = 18,        /* in[0] counted name; out[0] new handle */
    LUMBRA_SET_GLOBAL = 19,        /* in[0] counted name, in[1] handle of C text */
    LUMBRA_GET_FIELD_BY_NAME = 20, /* in[0] card-field flag, in[1] counted name; out[0] new handle */
    LUMBRA_GET_FIELD_BY_NUM = 21,  /* in[1] number from 0 */
    LUMBRA_GET_FIELD_BY_ID = 22,   /* in[1] id */
    LUMBRA_SET_FIELD_BY_NAME = 23, /* as 20 to 22, in[2] handle of C text */
    LUMBRA_SET_FIELD_BY_NUM = 24,
    LUMBRA_SET_FIELD_BY_ID = 25,
    LUMBRA_STRING_EQUAL = 26,      /* in[0], in[1] counted; out[0] 1 when equal, case ignored */
    LUMBRA_RETURN_TO_PASCAL = 27,  /* in[0] C text, in[1] buffer: up to the first return */
    LUMBRA_SCAN_TO_RETURN = 28,    /* in[0] address of a text pointer */
    LUMBRA_SCAN_TO_ZERO = 39,      /* in[0] address of a text pointer */
    /* As 20 to 22, word-processor fields; out[0] a copy of the field's edit
       record, the program's: valid until the routine returns. */
    LUMBRA_GET_WP_FIELD_BY_NAME = 101,
    LUMBRA_GET_WP_FIELD_BY_NUM = 102,
    LUMBRA_GET_WP_FIELD_BY_ID = 103,
    /* As 23 to 25 with in[2] an edit record that 101 to 103 gave during
       this call (any other pointer fails): its text and styles go into
       the field. */
    LUMBRA_SET_WP_FIELD_BY_NAME = 104,
    LUMBRA_SET_WP_FIELD_BY_NUM = 105,
    LUMBRA_SET_WP_FIELD_BY_ID = 106,
    LUMBRA_NEW_HANDLE = 107,       /* in[0] size; out[0] new handle */
    LUMBRA_DISPOSE_HANDLE = 108,   /* in[0] handle */
    LUMBRA_GET_HANDLE_SIZE = 109,  /* in[0] handle; out[0] size */
    LUMBRA_SET_HANDLE_SIZE = 110,  /* in[0] handle, in[1] size */
    LUMBRA_FRAME_SIZE = 113,       /* out: 0, 0, frame client width, height */
    LUMBRA_WINDOW_HANDLES = 114,   /* out: card window, its device context, document area, card window */
    LUMBRA_GET_PART_DATA = 115,    /* in[0] C text of a part reference; out[0] additional data */
    LUMBRA_SET_PART_TEXT = 116,    /* in[0] reference, in[1] text address, in[2] length */
    LUMBRA_GET_PART_HANDLE = 117   /* in[0] reference; out[0] the part's content handle */
};

#ifdef __cplusplus
}
#endif

#endif /* LUMBRA_EXTENSION_INTERFACE_H */
