// Release of a connection's translation tables and action registry.
#include "toolkit/display/connection.h"
#include "toolkit/runtime/runtime.h"
#include "toolkit/text/translation_retire.h"
#include "toolkit/text/translations.h"
#include "toolkit/text/translations_private.h"

// Each next pointer is saved before its node is freed. A params array is walked up to its null
// terminator, so an action with non-null params must end that array with null; null params are
// skipped.
void _MLFreeActionList(MLAction* actions) {
    for (MLAction* action = actions; action;) {
        MLAction* next_action = action->next;
        if (action->params) {
            for (char** p = action->params; *p; ++p) MemFree(*p);
            MemFree(action->params);
        }
        MemFree(action);
        action = next_action;
    }
}

// A null table is ignored. Each entry's action list is freed before the entry itself, and the
// table record is freed last.
void _MLFreeTranslationTable(MLTranslationTable* table) {
    if (!table) return;
    for (MLTranslation* entry = table->entries; entry;) {
        MLTranslation* next_entry = entry->next;
        _MLFreeActionList(entry->actions);
        MemFree(entry);
        entry = next_entry;
    }
    MemFree(table);
}

// The connection's list head is cleared before any table is handed to ml_retire_table, and each
// next link is read first, so neither the connection nor the loop reads a table after it is passed
// on.
MLConnection* MLFreeTranslations(MLConnection* conn) {
    if (!conn) return conn;
    MLTranslationTable* table = conn->translations;
    conn->translations = nullptr;
    while (table) {
        MLTranslationTable* next = table->next;
        ml_retire_table(table);
        table = next;
    }
    return conn;
}

// Each name is freed before the row array. Resetting the count with the pointer means a second
// call walks no rows.
void _MLFreeActions(MLConnection* conn) {
    if (!conn) return;
    for (int i = 0; i < conn->action_count; ++i) MemFree(conn->actions[i].name);
    MemFree(conn->actions);
    conn->actions = nullptr;
    conn->action_count = 0;
}
