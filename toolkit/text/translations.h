// Translation tables of a connection: key events with modifier conditions
// bound to lists of named actions, one table per object class, and the
// connection's registry of actions; console key sequences; printers back to
// the notation.
#pragma once

#include <X11/Xlib.h>
#include <cstddef>
#include <cstdint>

struct MLConnection;
struct MLObject;
struct MLClassRec;

using MLActionProc = void (*)(MLObject* object, XEvent* event, char** params, int count);

// A registered action: name (heap copy), procedure, flag word.
struct MLActionRow {
    char* name;
    MLActionProc procedure;
    long flags;
};

// A row given to MLAddActions.
struct MLActionSpec {
    const char* name;
    MLActionProc procedure;
    long flags;
};

// One action of an entry; params is null-terminated (null when count is 0).
struct MLAction {
    MLActionProc procedure;
    char** params;
    int param_count;
    MLAction* next;
};

// Bits of an entry's type word besides the event type.
constexpr uint32_t MLTransExact = 0x80000000u;  // "!": the modifiers must equal the state
constexpr uint32_t MLTransColon = 0x40000000u;  // ":": Shift and Lock ignored, key compared as typed
constexpr uint32_t MLTransTypeMask = 0x3fffffffu;
constexpr uint16_t MLModAny = 0x8000;  // matches any state

// One entry of a table.
struct MLTranslation {
    MLAction* actions;
    KeySym key;  // 0: any key
    uint16_t modifiers;
    uint16_t negated_modifiers;
    uint32_t type;  // bit 31 exact ("!"), bit 30 colon (":"), low 30 bits the event type
    MLTranslation* next;
};

struct MLTranslationTable {
    MLClassRec* key;  // class of the objects it serves
    MLTranslation* entries;
    long event_mask;
    MLTranslationTable* next;
};

// MLParseTranslations flag: the class's table is replaced, not merged into.
constexpr int MLTranslationsReplace = 0x2;

// ---- actions ------------------------------------------------------------------
// 1 when actions were added, 0 when every name was known, -1 when the
// registry cannot grow.
int MLAddActions(MLConnection* conn, const MLActionSpec* rows, int count);

// ---- tables -------------------------------------------------------------------
MLTranslationTable* MLObjTranslation_parse(MLConnection* conn, const char* text);
int MLParseTranslations(MLObject* object, const char* text, int flags);
long MLTranslationMask(MLObject* object);
int MLInsertTrans(MLTranslation* entry, MLTranslationTable* table);
int MLInsertTransAt(MLTranslation* entry, MLTranslationTable* table, int position);
// Frees every table of the connection and empties the list.
MLConnection* MLFreeTranslations(MLConnection* conn);

// ---- matching -----------------------------------------------------------------
int MLMatchTranslation(MLTranslation* entry, KeySym keysym, unsigned int state);
int MLTranslateEvent(MLObject* object, XEvent* event);

// ---- keys and modifiers ---------------------------------------------------------
int MLParseConsoleKeySequence(const char* text, KeySym* keysym, unsigned int* modifiers);
unsigned int MLIsModifier(MLTranslation* entry, const char* text);

// ---- printers: append to a terminated buffer of `room` bytes in all --------------
int MLObjTranslationToString(MLConnection* conn, MLTranslationTable* table, char* buffer, int room);
int MLMatchtypeToString(MLConnection* conn, MLTranslation* entry, char* buffer, int room);
int MLModifiersToString(MLConnection* conn, MLTranslation* entry, char* buffer, int room);
int MLKeysymToString(MLConnection* conn, MLTranslation* entry, char* buffer, int room);
int MLActionnameToString(MLConnection* conn, MLTranslation* entry, char* buffer, int room);
int MLActionsToString(MLConnection* conn, char* buffer, int room);
