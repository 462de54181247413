/* Resources of extension libraries.
 *
 * An extension library is a Linux shared object built against this header.
 * Its strings and named resources (the string table from 30000 up that lists
 * external commands, bitmaps, menu tables...) are data that the library
 * exports under one symbol, so that the program reads them without calling
 * into the library: define the table with LUMBRA_RESOURCE_TABLE.
 *
 *     static const LumbraStringEntry strings[] = {{30000, "XCMDFlash"}};
 *     LUMBRA_RESOURCE_TABLE = {LUMBRA_RESOURCES_VERSION, 1, strings, 0, 0};
 *
 * Texts are zero-terminated, in the system's character set (ASCII, and the
 * Macintosh set for codes 128 to 255), lines ended by carriage returns. The
 * program copies nothing it does not need: the table must stay valid while
 * the library is loaded, which static data always is.
 *
 * This header is C and C++; it is the whole contract.
 */
#ifndef LUMBRA_EXTENSION_RESOURCES_H
#define LUMBRA_EXTENSION_RESOURCES_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The exported symbol that holds the table, and the layout it has. */
#define LUMBRA_RESOURCES_SYMBOL "LumbraResources"
#define LUMBRA_RESOURCES_VERSION 1u

/* One string: its number (1..65535) and its text; strings longer than 255
 * characters are read cut to 255. */
typedef struct LumbraStringEntry {
    uint16_t id;
    const char* text;
} LumbraStringEntry;

/* One named resource: its kind (the resource type as a number: 0 mono icon
 * data, 8 and 9 icons and icon groups, and the others the program knows),
 * its number (1..65535, or 0 when it is known only by name), its name (or
 * null; matched without regard to case) and its bytes. */
typedef struct LumbraResourceEntry {
    uint16_t kind;
    uint16_t id;
    const char* name;
    const void* bytes;
    uint32_t size;
} LumbraResourceEntry;

typedef struct LumbraResourceTable {
    uint32_t version; /* LUMBRA_RESOURCES_VERSION; other values make the library unloadable */
    uint32_t stringCount;
    const LumbraStringEntry* strings;
    uint32_t resourceCount;
    const LumbraResourceEntry* resources;
} LumbraResourceTable;

#ifdef __cplusplus
}
#define LUMBRA_RESOURCE_EXTERN extern "C"
#else
#define LUMBRA_RESOURCE_EXTERN
#endif

/* Defines the exported table; follow it with "= { ... };". */
#define LUMBRA_RESOURCE_TABLE \
    LUMBRA_RESOURCE_EXTERN __attribute__((visibility("default"))) const LumbraResourceTable LumbraResources; \
    LUMBRA_RESOURCE_EXTERN __attribute__((visibility("default"))) const LumbraResourceTable LumbraResources

#endif /* LUMBRA_EXTENSION_RESOURCES_H */
