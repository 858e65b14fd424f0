// Matching key events against a class's table and running the actions of
// the first matching entry.
#include <vector>

#include "toolkit/display/connection.h"
#include "toolkit/display/keyboard.h"
#include "toolkit/events/events.h"
#include "toolkit/object/object.h"
#include "toolkit/object/object_private.h"
#include "toolkit/text/translation_retire.h"
#include "toolkit/text/translations.h"
#include "toolkit/text/translations_private.h"

namespace {

constexpr unsigned int kShiftLock = ShiftMask | LockMask;

// Actions running now (nested when an action dispatches events), and what
// was taken out of a table meanwhile.
int running = 0;
std::vector<MLTranslationTable*> retired_tables;
std::vector<MLAction*> retired_actions;

void free_retired() {
    for (MLTranslationTable* table : retired_tables) _MLFreeTranslationTable(table);
    for (MLAction* actions : retired_actions) _MLFreeActionList(actions);
    retired_tables.clear();
    retired_actions.clear();
}

bool modifiers_pass(const MLTranslation* entry, unsigned int state, bool exact) {
    state &= 0xffff;
    if (entry->negated_modifiers & state) return false;
    if (entry->modifiers == state) return true;
    if (exact) return false;
    return entry->modifiers == MLModAny || (entry->modifiers & state) == entry->modifiers;
}

// Keys of entries without ":" were stored upper-cased, so the event's keysym
// is compared in upper case too: <Key>a answers a and A alike.
bool key_passes(MLConnection* conn, const MLTranslation* entry, KeySym keysym, KeySym standard) {
    if (entry->key == 0) return true;
    if (entry->type & MLTransColon) return entry->key == standard;
    KeySym upper = keysym;
    MLConvertCase(conn, keysym, nullptr, &upper);
    return entry->key == keysym || entry->key == upper;
}

bool entry_matches(MLConnection* conn, const MLTranslation* entry, const XEvent* event, KeySym keysym, KeySym standard,
                   bool exact_pass) {
    if ((entry->type & MLTransTypeMask) != static_cast<uint32_t>(event->type)) return false;
    if (event->type != KeyPress) return true;
    unsigned int state = event->xkey.state;
    if (entry->type & MLTransColon) state &= ~kShiftLock;
    return modifiers_pass(entry, state, exact_pass) && key_passes(conn, entry, keysym, standard);
}

}  // namespace

void ml_retire_table(MLTranslationTable* table) {
    if (!table) return;
    if (running)
        retired_tables.push_back(table);
    else
        _MLFreeTranslationTable(table);
}

void ml_retire_actions(MLAction* actions) {
    if (!actions) return;
    if (running)
        retired_actions.push_back(actions);
    else
        _MLFreeActionList(actions);
}

int MLMatchTranslation(MLTranslation* entry, KeySym keysym, unsigned int state) {
    if (!entry) return 0;
    if (entry->type & MLTransColon) state &= ~kShiftLock;
    if (!modifiers_pass(entry, state, (entry->type & MLTransExact) != 0)) return 0;
    return entry->key == 0 || entry->key == keysym;
}

int MLTranslateEvent(MLObject* object, XEvent* event) {
    if (!object || !object->connection || !event) return 0;
    MLConnection* conn = object->connection;
    MLTranslationTable* table = nullptr;
    for (MLTranslationTable* t = conn->translations; t && !table; t = t->next)
        if (t->key == object->class_rec) table = t;
    if (!table) return 0;
    KeySym keysym = 0, standard = 0;
    if (event->type == KeyPress) {
        keysym = MLEventToKeysym(conn, &event->xkey);
        standard = MLEventToStandardKeysym(conn, &event->xkey);
    }
    MLTranslation* found = nullptr;
    for (int pass = 0; pass < 2 && !found; ++pass) {
        const bool exact_pass = pass == 0;
        for (MLTranslation* entry = table->entries; entry && !found; entry = entry->next)
            if (((entry->type & MLTransExact) != 0) == exact_pass &&
                entry_matches(conn, entry, event, keysym, standard, exact_pass))
                found = entry;
    }
    if (!found) return 0;
    // The object and every list the actions walk stay valid until the last
    // action returns, whatever the actions destroy or replace.
    _MLHoldObject(object);
    ++running;
    for (MLAction* action = found->actions; action; action = action->next)
        if (action->procedure) action->procedure(object, event, action->params, action->param_count);
    if (--running == 0) free_retired();
    _MLReleaseObject(object);
    return 1;
}
