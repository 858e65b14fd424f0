// The table notation: one entry per line, an event sequence, a colon and a
// list of actions with string parameters.
#include <X11/Xlib.h>

#include <cstring>
#include <string>
#include <vector>

#include "toolkit/display/connection.h"
#include "toolkit/display/keyboard.h"
#include "toolkit/runtime/runtime.h"
#include "toolkit/text/translation_names.h"
#include "toolkit/text/translations.h"
#include "toolkit/text/translations_private.h"

namespace {

// The same masks as Shift, Ctrl and Meta/Mod1 in ml_modifier_names.
constexpr uint16_t kShift = 0x1, kCtrl = 0x4, kMeta = 0x8;

bool is_blank(char c) { return c == ' ' || c == '\t'; }
// '$' and '-' count as word characters, so they can be part of modifier and action names.
bool is_word_char(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '$' ||
           c == '-';
}
bool is_alnum(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); }

struct EventType {
    const char* name;
    uint32_t type;
};
// Only key presses are known; any other type name makes modified_event drop the line.
constexpr EventType kEventTypes[] = {{"KeyPress", KeyPress}, {"Key", KeyPress}};

// Parses one line (a terminated copy) into an entry; false drops the line.
class LineParser {
public:
    LineParser(MLConnection* conn, const char* line, MLTranslation* entry) : conn_(conn), p_(line), entry_(entry) {}

    // The event sequence consumes the colon; the action list then runs to the end of the line.
    bool parse() {
        if (!event_sequence()) return false;
        return action_list();
    }

private:
    void skip_blanks() {
        while (is_blank(*p_)) ++p_;
    }
    bool fail(const char* error, const char* detail = "") {
        ml_translation_error(error, detail);
        return false;
    }

    // Each event of a comma-separated sequence is written into the same entry, so a later event
    // overwrites the key and type of an earlier one.
    bool event_sequence() {
        for (;;) {
            skip_blanks();
            if (*p_ == '"' ? !quoted_event() : !modified_event()) return false;
            skip_blanks();
            if (*p_ == ',') {
                ++p_;
                continue;
            }
            if (*p_ == ':') {
                ++p_;
                return true;
            }
            if (*p_ == 0) return fail("Missing ':' after event sequence.");
            return fail("',' or ':' expected.");
        }
    }

    // Each character inside the quotes is a key press. '^' adds Ctrl only while no modifier is
    // set, '$' adds Meta, and a backslash takes the next character literally. "^a" gives Ctrl with
    // key 'a'. With several characters the last one stays the key.
    bool quoted_event() {
        ++p_;
        while (*p_ && *p_ != '"') {
            if (*p_ == '^') {
                if (!entry_->modifiers) entry_->modifiers |= kCtrl;
                ++p_;
                continue;
            }
            if (*p_ == '$') {
                if (!(entry_->modifiers & kMeta)) entry_->modifiers |= kMeta;
                ++p_;
                continue;
            }
            if (*p_ == '\\' && p_[1]) ++p_;
            entry_->type = (entry_->type & ~MLTransTypeMask) | KeyPress;
            entry_->key = static_cast<unsigned char>(*p_);
            ++p_;
        }
        if (*p_ != '"') return fail("Missing '\"'.");
        ++p_;
        return true;
    }

    bool modified_event() {
        skip_blanks();
        // Keeps only the type bits, which clears the Exact and Colon flags left by an earlier
        // event in the sequence.
        entry_->type &= MLTransTypeMask;
        entry_->modifiers = 0;
        entry_->negated_modifiers = 0;
        if (*p_ == '!') {
            entry_->type |= MLTransExact;
            ++p_;
            skip_blanks();
        }
        if (*p_ == ':') {
            entry_->type |= MLTransColon;
            ++p_;
            skip_blanks();
        }
        // The "None" prefix is read case-insensitively and sets Exact with modifiers 0, so only a
        // state without modifier bits passes.
        if (strncasecmp(p_, "None", 4) == 0) {
            p_ += 4;
            entry_->type |= MLTransExact;
            skip_blanks();
        } else if (!modifier_words()) {
            return false;
        }
        if (*p_ != '<') return fail("Missing '<' while parsing event type.");
        ++p_;
        const char* name = p_;
        while (is_alnum(*p_)) ++p_;
        const EventType* type = nullptr;
        for (const EventType& row : kEventTypes)
            if (strlen(row.name) == static_cast<size_t>(p_ - name) && strncmp(row.name, name, p_ - name) == 0)
                type = &row;
        if (!type) return false;  // an event type of another kind: the line goes silently
        if (*p_ != '>') return fail("Missing '>' while parsing event type.");
        ++p_;
        entry_->type = (entry_->type & ~MLTransTypeMask) | type->type;
        return key_detail();
    }

    // Reads words up to '<'; a '~' sends the mask to negated_modifiers. "Ctrl ~Shift<Key>a" gives
    // modifiers 0x4 and negated 0x1.
    bool modifier_words() {
        bool matched = false;
        for (;;) {
            skip_blanks();
            if (*p_ == '<') break;
            bool negated = false;
            if (*p_ == '~') {
                negated = true;
                ++p_;
                skip_blanks();
            }
            uint16_t mask = 0;
            bool known = false;
            if (*p_ == '$' || *p_ == '^') {
                mask = *p_ == '$' ? kMeta : kCtrl;
                known = true;
                ++p_;
            } else {
                const char* name = p_;
                while (is_word_char(*p_)) ++p_;
                // This also catches a line that ends before any '<'.
                if (p_ == name) return fail("Modifier or '<' expected");
                known = ml_modifier_by_name(name, static_cast<size_t>(p_ - name), &mask);
            }
            if (!known) continue;  // an unknown name is passed over
            matched = true;
            if (negated)
                entry_->negated_modifiers |= mask;
            else
                entry_->modifiers |= mask;
        }
        // With no known modifier, a non-exact entry gets MLModAny and an exact one ("!<Key>a")
        // keeps 0.
        if (!matched) entry_->modifiers = (entry_->type & MLTransExact) ? 0 : MLModAny;
        return true;
    }

    // After '>': "\x" takes x literally, and nothing before ',' or ':' means any key (0).
    // Otherwise the text up to a separator goes through ml_key_text_to_keysym.
    bool key_detail() {
        skip_blanks();
        if (*p_ == '\\') {
            // A backslash at the end of the line leaves no key: the line
            // then lacks its colon.
            if (!p_[1]) {
                ++p_;
                return true;
            }
            entry_->key = static_cast<unsigned char>(p_[1]);
            p_ += 2;
            return true;
        }
        if (*p_ == ',' || *p_ == ':') {
            entry_->key = 0;
            return true;
        }
        const char* start = p_;
        while (*p_ && *p_ != ':' && *p_ != ' ' && *p_ != '\t' && *p_ != '\n' && *p_ != ',' &&
               !(*p_ == '(' && p_[1] >= 1 && p_[1] <= 56))
            ++p_;
        KeySym keysym = 0;
        if (!ml_key_text_to_keysym(start, static_cast<size_t>(p_ - start), &keysym)) return false;
        entry_->key = keysym;
        return true;
    }

    // Actions are appended through tail in the order written. On failure the partial list stays on
    // the entry and parse_line frees it.
    bool action_list() {
        MLAction** tail = &entry_->actions;
        for (;;) {
            skip_blanks();
            if (*p_ == 0) return true;
            const char* name = p_;
            while (is_word_char(*p_)) ++p_;
            const MLActionProc procedure = _MLFindAction(conn_, name, static_cast<size_t>(p_ - name));
            if (!procedure) return false;  // an unknown action drops the line silently
            skip_blanks();
            if (*p_ != '(') return fail("missing '(' while parsing action");
            ++p_;
            std::vector<std::string> params;
            if (!parameters(&params)) return false;
            if (*p_ != ')') return fail("Missing ')' while parsing action");
            ++p_;
            // The action is linked before its parameters are copied, and param_count counts only
            // the copies made, so a failed copy leaves a consistent action for the cleanup.
            auto* action = static_cast<MLAction*>(MemCalloc(sizeof(MLAction)));
            if (!action) return false;
            *tail = action;
            tail = &action->next;
            action->procedure = procedure;
            if (!params.empty()) {
                // Zeroed with one slot more than the parameters, so a null follows the last one.
                action->params = static_cast<char**>(MemCalloc(sizeof(char*) * (params.size() + 1)));
                if (!action->params) return false;
                for (const std::string& param : params) {
                    char* copy = stralloc(param.c_str());
                    if (!copy) return false;
                    action->params[action->param_count++] = copy;
                }
            }
        }
    }

    // Blanks and commas between parameters are skipped, so "a,,b" gives two parameters. The loop
    // stops at ')' or at the end of the line and leaves the ')' check to the caller.
    bool parameters(std::vector<std::string>* params) {
        for (;;) {
            while (is_blank(*p_) || *p_ == ',') ++p_;
            if (*p_ == ')' || *p_ == 0) return true;
            std::string param;
            if (*p_ == '"') {
                ++p_;
                while (*p_ && *p_ != '"') {
                    if (p_[0] == '\\' && p_[1] == '"') {
                        param += '"';
                        p_ += 2;
                    } else if (p_[0] == '\\' && p_[1] == '\\' && p_[2] == '"') {
                        param += '\\';
                        p_ += 2;
                        break;
                    } else {
                        param += *p_++;
                    }
                }
                if (*p_ != '"') return fail("Missing '\"' in paramter");
                ++p_;
            } else {
                while (*p_ && !is_blank(*p_) && *p_ != ',' && *p_ != ')') param += *p_++;
            }
            params->push_back(std::move(param));
        }
    }

    MLConnection* conn_;
    const char* p_;
    MLTranslation* entry_;
};

// One line into a new entry, or null when it is dropped.
MLTranslation* parse_line(MLConnection* conn, const char* line) {
    // The entry is zeroed, so type, key, modifiers and actions all start at 0.
    auto* entry = static_cast<MLTranslation*>(MemCalloc(sizeof(MLTranslation)));
    if (!entry) return nullptr;
    if (!LineParser(conn, line, entry).parse()) {
        _MLFreeActionList(entry->actions);
        MemFree(entry);
        return nullptr;
    }
    entry->next = nullptr;
    // Without ':' the key is replaced by its upper-case form from MLConvertCase; <Key>a stores the
    // keysym of A.
    if (!(entry->type & MLTransColon)) MLConvertCase(conn, entry->key, nullptr, &entry->key);
    return entry;
}

}  // namespace

// Returns an empty table for null text and null only when allocation fails. Lines that fail are
// dropped, and the rest are kept in their order.
MLTranslationTable* MLObjTranslation_parse(MLConnection* conn, const char* text) {
    auto* table = static_cast<MLTranslationTable*>(MemCalloc(sizeof(MLTranslationTable)));
    if (!table || !text) return table;
    const char* p = text;
    while (is_blank(*p)) ++p;
    if (*p == '\n') ++p;
    MLTranslation** tail = &table->entries;
    while (*p) {
        const char* end = strchr(p, '\n');
        const size_t length = end ? static_cast<size_t>(end - p) : strlen(p);
        // Lines are parsed from a bounded copy; a longer one is cut.
        char line[MLLineMax + 1];
        const size_t n = length > MLLineMax ? MLLineMax : length;
        memcpy(line, p, n);
        line[n] = 0;
        if (MLTranslation* entry = parse_line(conn, line)) {
            *tail = entry;
            tail = &entry->next;
            // KeyPressMask is added for every line that is kept.
            table->event_mask |= KeyPressMask;
        }
        // Advancing by the full length, not the copied n, skips the cut-off rest of a long line.
        p += length;
        if (*p == '\n') ++p;
    }
    return table;
}
