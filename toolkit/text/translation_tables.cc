// The action registry and the per-class tables: merging, replacing,
// inserting and copying entries.
#include <cstring>

#include "toolkit/display/connection.h"
#include "toolkit/runtime/runtime.h"
#include "toolkit/text/translation_retire.h"
#include "toolkit/text/translations.h"
#include "toolkit/text/translations_private.h"

namespace {

// Returns the first table whose key is the given class record.
MLTranslationTable* table_of_class(MLConnection* conn, const MLClassRec* class_rec) {
    for (MLTranslationTable* table = conn->translations; table; table = table->next)
        if (table->key == class_rec) return table;
    return nullptr;
}

// Walks the links so the head needs no special case, and clears next so the detached table no
// longer points into the chain.
void unlink_table(MLConnection* conn, MLTranslationTable* table) {
    for (MLTranslationTable** link = &conn->translations; *link; link = &(*link)->next) {
        if (*link == table) {
            *link = table->next;
            table->next = nullptr;
            return;
        }
    }
}

// Deep-copies the list in order. param_count follows each copied string, so a failed copy is freed
// with counts that match what was made.
MLAction* copy_actions(const MLAction* actions, bool* ok) {
    MLAction* head = nullptr;
    MLAction** tail = &head;
    *ok = true;
    for (const MLAction* action = actions; action; action = action->next) {
        auto* copy = static_cast<MLAction*>(MemCalloc(sizeof(MLAction)));
        if (!copy) {
            *ok = false;
            break;
        }
        *tail = copy;
        tail = &copy->next;
        copy->procedure = action->procedure;
        // An action with a count but null params is copied without parameters, and its count stays
        // 0.
        if (action->param_count > 0 && action->params) {
            copy->params = static_cast<char**>(MemCalloc(sizeof(char*) * (action->param_count + 1)));
            if (!copy->params) {
                *ok = false;
                break;
            }
            for (int i = 0; i < action->param_count; ++i) {
                copy->params[i] = stralloc(action->params[i]);
                if (!copy->params[i]) {
                    *ok = false;
                    break;
                }
                copy->param_count = i + 1;
            }
            if (!*ok) break;
        }
    }
    if (!*ok) {
        _MLFreeActionList(head);
        return nullptr;
    }
    return head;
}

// Entries of a type other than key press are the same whenever their types agree. Key presses also
// need the same key and modifiers. Flags and negated modifiers are not compared, so "!Ctrl<Key>a"
// and "Ctrl<Key>a" are one event.
bool same_event(const MLTranslation* a, const MLTranslation* b) {
    if ((a->type & MLTransTypeMask) != (b->type & MLTransTypeMask)) return false;
    if ((a->type & MLTransTypeMask) != KeyPress) return true;
    return a->key == b->key && a->modifiers == b->modifiers;
}

}  // namespace

// Registers each row with a new, non-null name and skips the rest. Returns 1 if any row was added,
// 0 if none, and -1 on allocation failure; rows added before the failure stay registered.
int MLAddActions(MLConnection* conn, const MLActionSpec* rows, int count) {
    if (!conn || !rows || count <= 0) return 0;
    int added = 0;
    for (int i = 0; i < count; ++i) {
        if (!rows[i].name || _MLFindAction(conn, rows[i].name, strlen(rows[i].name))) continue;
        auto* grown =
            static_cast<MLActionRow*>(MemRealloc(conn->actions, sizeof(MLActionRow) * (conn->action_count + 1)));
        if (!grown) return -1;
        conn->actions = grown;
        char* name = stralloc(rows[i].name);
        if (!name) return -1;
        conn->actions[conn->action_count++] = {name, rows[i].procedure, rows[i].flags};
        added = 1;
    }
    return added;
}

// An exact, case-sensitive match bounded by length, so name need not be terminated; the parser
// passes a pointer into its line.
MLActionProc _MLFindAction(const MLConnection* conn, const char* name, size_t length) {
    if (!conn || !name) return nullptr;
    for (int i = 0; i < conn->action_count; ++i) {
        const char* known = conn->actions[i].name;
        if (strlen(known) == length && strncmp(known, name, length) == 0) return conn->actions[i].procedure;
    }
    return nullptr;
}

// Copies the fields as they are, then deep-copies the actions. next is cleared so the copy is
// unlinked.
MLTranslation* _MLCopyTranslation(const MLTranslation* entry) {
    if (!entry) return nullptr;
    auto* copy = static_cast<MLTranslation*>(MemMalloc(sizeof(MLTranslation)));
    if (!copy) return nullptr;
    *copy = *entry;
    copy->next = nullptr;
    bool ok = false;
    copy->actions = copy_actions(entry->actions, &ok);
    if (!ok) {
        MemFree(copy);
        return nullptr;
    }
    return copy;
}

// Inserts a copy, and the caller keeps entry. A position past the end appends: position 5 in a
// table of 2 entries puts the copy third.
int MLInsertTransAt(MLTranslation* entry, MLTranslationTable* table, int position) {
    if (!entry || !table || position < 0) return 0;
    MLTranslation* copy = _MLCopyTranslation(entry);
    if (!copy) return 0;
    MLTranslation** link = &table->entries;
    for (int i = 0; i < position && *link; ++i) link = &(*link)->next;
    copy->next = *link;
    *link = copy;
    table->event_mask |= KeyPressMask;
    return 1;
}

int MLInsertTrans(MLTranslation* entry, MLTranslationTable* table) { return MLInsertTransAt(entry, table, 0); }

long MLTranslationMask(MLObject* object) {
    if (!object || !object->connection) return 0;
    const MLTranslationTable* table = table_of_class(object->connection, object->class_rec);
    return table ? table->event_mask : 0;
}

// Returns 1, or -1 on failure. When there is no table yet, or MLTranslationsReplace is set, the
// fresh table goes to the front and the old one is retired, so actions running from it stay valid.
int MLParseTranslations(MLObject* object, const char* text, int flags) {
    if (!object || !object->connection) return -1;
    MLConnection* conn = object->connection;
    MLTranslationTable* fresh = MLObjTranslation_parse(conn, text);
    if (!fresh) return -1;
    fresh->key = object->class_rec;
    MLTranslationTable* old = table_of_class(conn, object->class_rec);
    if (!old || (flags & MLTranslationsReplace)) {
        if (old) unlink_table(conn, old);
        fresh->next = conn->translations;
        conn->translations = fresh;
        ml_retire_table(old);
        return 1;
    }
    // Merge: an entry for the same event takes the new actions in place;
    // the others go to the front. Out of memory the merge stops with the
    // entries merged so far; no entry is left half made.
    int result = 1;
    for (MLTranslation* entry = fresh->entries; entry; entry = entry->next) {
        MLTranslation* match = nullptr;
        for (MLTranslation* known = old->entries; known; known = known->next)
            if (same_event(known, entry)) match = match ? match : known;
        if (match) {
            bool ok = false;
            MLAction* actions = copy_actions(entry->actions, &ok);
            if (!ok) {
                result = -1;
                break;
            }
            // The old actions may be running now, so ml_retire_actions frees them only once every
            // running action has returned.
            ml_retire_actions(match->actions);
            match->actions = actions;
            // Key and modifiers already agree, so only the type flags and the negated modifiers
            // are taken from the new entry.
            match->type = entry->type;
            match->negated_modifiers = entry->negated_modifiers;
        } else if (!MLInsertTrans(entry, old)) {
            result = -1;
            break;
        }
    }
    old->event_mask |= fresh->event_mask;
    // Everything taken from fresh was copied, so fresh can be freed whole.
    _MLFreeTranslationTable(fresh);
    return result;
}
