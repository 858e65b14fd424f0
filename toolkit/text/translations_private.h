// The translation tables' toolkit-internal operations, shared by the
// table, parse and match sources and the connection.
#pragma once

#include <cstddef>

#include "toolkit/text/translations.h"

// The registered procedure of a name, or null.
MLActionProc _MLFindAction(const MLConnection* conn, const char* name, size_t length);
// Frees one table with its entries, actions and parameters.
void _MLFreeTranslationTable(MLTranslationTable* table);
// Frees an entry's action list.
void _MLFreeActionList(MLAction* actions);
// A deep copy of an entry (unlinked), or null.
MLTranslation* _MLCopyTranslation(const MLTranslation* entry);
// Frees the action registry (names and rows).
void _MLFreeActions(MLConnection* conn);
