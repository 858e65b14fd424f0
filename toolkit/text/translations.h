// Translation tables of a connection: key events with modifier conditions
// bound to lists of named actions, one table per object class, and the
// connection's registry of actions.
#pragma once

#include <X11/Xlib.h>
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

// One action of an entry; params is null-terminated (null when count is 0).
struct MLAction {
    MLActionProc procedure;
    char** params;
    int param_count;
    MLAction* next;
};

// One entry of a table.
struct MLTranslation {
    MLAction* actions;
    KeySym key;                  // 0: any key
    uint16_t modifiers;
    uint16_t negated_modifiers;
    uint32_t type;               // bit 31 exact ("!"), bit 30 colon (":"), low 30 bits the event type
    MLTranslation* next;
};

struct MLTranslationTable {
    MLClassRec* key;             // class of the objects it serves
    MLTranslation* entries;
    long event_mask;
    MLTranslationTable* next;
};

// Frees every table of the connection and empties the list.
MLConnection* MLFreeTranslations(MLConnection* conn);
// Frees one table with its entries, actions and parameters.
void _MLFreeTranslationTable(MLTranslationTable* table);
// Frees the action registry (names and rows).
void _MLFreeActions(MLConnection* conn);
