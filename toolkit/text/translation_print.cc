// Printing tables and their parts back in the notation. Every printer
// appends to a terminated buffer of `room` bytes in all and returns the
// characters it added, 0 (buffer unchanged) when they do not fit.
#include <X11/Xlib.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "toolkit/display/connection.h"
#include "toolkit/text/translation_names.h"
#include "toolkit/text/translations.h"

namespace {

// Finds the current end within room. It refuses when no terminator lies inside room, or when the
// text plus its terminator would pass room. With room 10 holding "abc", up to 6 more characters
// fit.
int append(char* buffer, int room, const std::string& text) {
    if (!buffer || room <= 0) return 0;
    const size_t used = strnlen(buffer, static_cast<size_t>(room));
    if (used >= static_cast<size_t>(room) || used + text.size() + 1 > static_cast<size_t>(room)) return 0;
    memcpy(buffer + used, text.c_str(), text.size() + 1);
    return static_cast<int>(text.size());
}

std::string match_type(const MLTranslation* entry) {
    // Each entry starts with a tab followed by " !" and " :" for the flags, in the order the
    // parser reads them.
    std::string out = "\t";
    if (entry->type & MLTransExact) out += " !";
    if (entry->type & MLTransColon) out += " :";
    return out;
}

// Only the printable names are used, so Alt or "a" prints as Mod1. For each mask the negated form
// comes first, with '~'.
std::string modifiers(const MLTranslation* entry) {
    std::string out = " ";
    for (const MLModifierName& row : ml_printable_modifiers) {
        if (entry->negated_modifiers & row.mask) out += std::string("~") + row.name + " ";
        if (entry->modifiers & row.mask) out += std::string(row.name) + " ";
    }
    return out;
}

std::string key(const MLTranslation* entry) {
    // Key 0 (any key) prints as a bare <KeyPress>.
    if (!entry->key) return "<KeyPress> :";
    const char* name = XKeysymToString(entry->key);
    if (name) return std::string("<Key> ") + name + ":";
    // A keysym without a name is printed as the number it parses back from.
    char number[32];
    snprintf(number, sizeof number, "0x%lx", static_cast<unsigned long>(entry->key));
    return std::string("<Key> ") + number + ":";
}

// Searches the registry linearly by procedure pointer. An unregistered procedure prints as "nil",
// which parses back only if an action of that name is registered.
const char* action_name(const MLConnection* conn, MLActionProc procedure) {
    for (int i = 0; i < conn->action_count; ++i)
        if (conn->actions[i].procedure == procedure) return conn->actions[i].name;
    return "nil";
}

// A parameter in double quotes, written so that it reads back the same:
// its quotes escaped and a backslash at its end doubled.
std::string quoted(const char* param) {
    std::string out = "\"";
    const size_t length = strlen(param);
    for (size_t i = 0; i < length; ++i) {
        if (param[i] == '"') out += '\\';
        out += param[i];
    }
    if (length && param[length - 1] == '\\') out += '\\';
    return out + "\"";
}

std::string actions(const MLConnection* conn, const MLTranslation* entry) {
    std::string out;
    for (const MLAction* action = entry->actions; action; action = action->next) {
        out += "\t";
        out += action_name(conn, action->procedure);
        out += "(";
        for (int i = 0; i < action->param_count; ++i) {
            if (i) out += ",";
            out += quoted(action->params[i]);
        }
        out += ") ";
    }
    return out + "\n";
}

}  // namespace

// Returns -1 for a null entry and 0 when the text does not fit.
int MLMatchtypeToString(MLConnection*, MLTranslation* entry, char* buffer, int room) {
    return entry ? append(buffer, room, match_type(entry)) : -1;
}

int MLModifiersToString(MLConnection*, MLTranslation* entry, char* buffer, int room) {
    return entry ? append(buffer, room, modifiers(entry)) : -1;
}

int MLKeysymToString(MLConnection*, MLTranslation* entry, char* buffer, int room) {
    return entry ? append(buffer, room, key(entry)) : -1;
}

int MLActionnameToString(MLConnection* conn, MLTranslation* entry, char* buffer, int room) {
    if (!entry || !conn || conn->action_count == 0) return -1;
    return append(buffer, room, actions(conn, entry));
}

// The whole table is built first, so it is appended all at once or not at all.
int MLObjTranslationToString(MLConnection* conn, MLTranslationTable* table, char* buffer, int room) {
    if (!table || !table->entries || !conn) return -1;
    std::string out;
    for (const MLTranslation* entry = table->entries; entry; entry = entry->next)
        out += match_type(entry) + modifiers(entry) + key(entry) + actions(conn, entry);
    return append(buffer, room, out);
}

// Lists only actions whose flags are 0. The result is counted (name length plus 2 for each listed
// action), not the number of characters appended. It is 0 when room is not larger than counted or
// when a non-empty append fails.
int MLActionsToString(MLConnection* conn, char* buffer, int room) {
    if (!conn || conn->action_count == 0) return -1;
    std::string out;
    int counted = 0;
    for (int i = 0; i < conn->action_count; ++i) {
        if (conn->actions[i].flags != 0) continue;
        out += " ";
        out += conn->actions[i].name;
        counted += static_cast<int>(strlen(conn->actions[i].name)) + 2;
    }
    if (room <= counted) return 0;
    return append(buffer, room, out) || out.empty() ? counted : 0;
}
