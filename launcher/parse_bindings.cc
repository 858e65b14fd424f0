// Bindings of the rc file: the Buttons and Keys sets in use, and the
// one-line button and key bindings.
#include <strings.h>

#include <cstring>

#include "launcher/menus.h"
#include "launcher/parse_reader.h"
#include "launcher/screens.h"

namespace rc {

namespace {

// Code of a one-line binding whose function could not be read: it takes
// the press or key and runs nothing.
constexpr int kBoundToNothing = -1;

// The button set's name is matched exactly, but the key set's name is compared without regard to
// case.
constexpr char kButtonSet[] = "DefaultButtonBindings";
constexpr char kKeySet[] = "DefaultKeyBindings";
// The hidden menu holding the arguments of button bindings.
constexpr char kHiddenMenu[] = "GaRbAGe";

// Each word's modifier bits are ORed in; an illegal word is reported and skipped, so "Shift Foo"
// gives Shift's bits plus one error.
unsigned int set_modifiers(const std::string& text) {
    unsigned int state = 0;
    split_words(text, " \t", [&](const std::string& word) {
        int value = set_modifier(word.c_str());
        if (value < 0)
            error("illegal modifer \"%s\"", word.c_str());
        else
            state |= static_cast<unsigned int>(value);
    });
    return state;
}

// Modifiers and "<Key>" of a key binding's key description; false, after its error,
// when it is malformed. `after` is set past the ">".
bool key_spec(const std::string& text, unsigned int& state, size_t& after) {
    // A '<' must come before the first '>'. The text before '<' holds the modifiers, and the first
    // word inside the brackets must be Key in any case.
    size_t close = text.find('>');
    size_t open = text.find('<');
    if (close == std::string::npos || open == std::string::npos || open > close) {
        error("can't find '<Key>'");
        return false;
    }
    state = set_modifiers(text.substr(0, open));
    std::string inside = text.substr(open + 1, close - open - 1);
    size_t pos = 0;
    std::string word;
    if (!next_word(inside, pos, word) || strcasecmp(word.c_str(), "Key") != 0) {
        error("expected '<Key>' not found");
        return false;
    }
    after = close + 1;
    return true;
}

// True when the contexts hold "root"; the others are reported.
bool root_context(const std::string& text) {
    // Any root word makes the result true, even when other contexts appear beside it. Each
    // non-root context produces a single warning per run, not one per line.
    bool root = false;
    split_words(text, "| \t", [&](const std::string& word) {
        int value = context_value(word.c_str());
        if (value < 0)
            error("illegal context \"%s\"", word.c_str());
        else if (value == 1)
            root = true;
        else
            warning_once(warned_context, "binding ignored, only root context supported");
    });
    return root;
}

void bind_button(int button, unsigned int state, int code, const FunctionRef& ref) {
    // With no screen, or an unknown function or missing argument (LaunchNothing), the existing
    // binding is left in place.
    if (!Scr || code == LaunchNothing) return;
    // Bindings are indexed by button and the low 8 bits of the state, so a later line for the same
    // pair overwrites an earlier one.
    LaunchButtonBinding& binding = Scr->buttons[button][state & 0xff];
    // This binding has no menu and no item, so the press is taken and nothing is run.
    if (code == kBoundToNothing) {
        binding = LaunchButtonBinding{code, nullptr, nullptr};
        return;
    }
    const char* argument = ref.has_argument ? ref.argument.c_str() : nullptr;
    // A menu binding holds the menu named by the argument; a placeholder is made when no menu of
    // that name exists yet. If no menu can be made, the binding is left unchanged.
    if (code == LaunchMenuFunction) {
        LaunchMenu* menu = find_menu_root(argument, LaunchStylePlaceholder);
        if (!menu) menu = new_root_menu(argument, LaunchStylePlaceholder);
        if (menu) binding = LaunchButtonBinding{code, menu, nullptr};
        return;
    }
    // Other functions keep their argument in an item labelled x of one shared hidden menu. That
    // menu is made on first use and found again by name after that.
    LaunchMenu* hidden = ll_find_menu_root(kHiddenMenu);
    if (!hidden) hidden = new_root_menu(kHiddenMenu, LaunchStylePlaceholder);
    if (LaunchMenuItem* item = hidden ? add_to_menu(hidden, "x", argument, code, 0) : nullptr)
        binding = LaunchButtonBinding{code, nullptr, item};
}

// Lines of a block from its opening brace to its closing one; blank lines
// are passed over.
template <typename Visit>
void read_block_body(Visit visit) {
    // The body ends at a line starting with '}', at a block-end line or at the end of the file. A
    // block without a closing brace therefore runs to the end of the file.
    std::string line;
    while (read_line(line) == LineKind::Text) {
        size_t start = skip_blanks(line, 0);
        if (start < line.size() && line[start] == '}') return;
        if (start >= line.size()) continue;
        visit(line);
    }
}

void button_set_line(const std::string& line) {
    // A line with no '<' or no '>' after it is dropped without a message.
    size_t open = line.find('<');
    size_t close = open == std::string::npos ? open : line.find('>', open + 1);
    if (close == std::string::npos) return;
    unsigned int state = set_modifiers(line.substr(0, open));
    std::string inside = line.substr(open + 1, close - open - 1);
    size_t pos = 0;
    std::string event_name;
    if (!next_word(inside, pos, event_name)) {
        error("can't find <button_event_name>");
        return;
    }
    ButtonEvent event = button_event(event_name.c_str());
    if (!event.button) {
        error("illegal button event \"%s\"", event_name.c_str());
        return;
    }
    // The binding table keeps no up or down kind, so an up event such as Btn2Up is bound exactly
    // as Btn2Down would be.
    if (!event.down) {
        char down[16];
        std::snprintf(down, sizeof down, "Btn%dDown", event.button);
        warning("event %s not implemented, using %s", event_name.c_str(), down);
    }
    FunctionRef ref = parse_function(line.substr(close + 1));
    // The text before the function names the contexts, and a binding is made only when root is
    // among them.
    if (!ref.found || !root_context(ref.before)) return;
    bind_button(event.button, state, ref.code, ref);
}

void key_set_line(const std::string& line) {
    unsigned int state = 0;
    size_t pos = 0;
    if (!key_spec(line, state, pos)) return;
    std::string keysym_name;
    // The key name is the next word after '>' and is not checked here. A missing word passes an
    // empty name on to add_func_key.
    next_word(line, pos, keysym_name);
    FunctionRef ref = parse_function(line.substr(pos));
    if (!ref.found || !root_context(ref.before) || ref.code == LaunchNothing) return;
    add_func_key(keysym_name.c_str(), state, ref.code, ref.has_argument ? ref.argument.c_str() : nullptr);
}

// Splits a one-line binding "name = modifiers : function" into the
// modifier word and the function text.
void split_one_line(const std::string& line, size_t name_end, std::string& modifiers, std::string& function) {
    // For "Button1 = Shift|Ctrl : f.menu Root", the spec is " = Shift|Ctrl ", the function is "
    // f.menu Root" and the modifiers are "Shift|Ctrl". Only the first blank-free word after '=' is
    // kept, and a line without a colon gets an empty function.
    size_t colon = line.find(':', name_end);
    std::string spec = line.substr(name_end, colon == std::string::npos ? std::string::npos : colon - name_end);
    function = colon == std::string::npos ? std::string() : line.substr(colon + 1);
    size_t equals = spec.find('=');
    modifiers.clear();
    if (equals == std::string::npos) return;
    size_t start = skip_blanks(spec, equals + 1);
    size_t end = spec.find_first_of(" \t", start);
    modifiers = spec.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

unsigned int line_modifiers(const std::string& text, const char* separators) {
    unsigned int state = 0;
    split_words(text, separators, [&](const std::string& word) {
        int value = line_modifier(word.c_str());
        if (value < 0)
            error("illegal modifer \"%s\"", word.c_str());
        else
            state |= static_cast<unsigned int>(value);
    });
    return state;
}

}  // namespace

// key_spec is run only for its error messages and its verdict; the state and position it finds are
// thrown away.
bool key_spec_errors(const std::string& text) {
    unsigned int state = 0;
    size_t after = 0;
    return key_spec(text, state, after);
}

// The block ends at the first line whose first word starts with '}'. The opening-brace line is
// passed over like any other line.
void skip_block() {
    std::string line, word;
    while (read_line(line) == LineKind::Text) {
        size_t pos = 0;
        if (next_word(line, pos, word) && word[0] == '}') return;
    }
}

// Lines before the opening brace are read and ignored; false is returned when the file ends before
// one is found.
bool find_open_brace() {
    std::string line;
    for (LineKind kind; (kind = read_line(line)) != LineKind::End;) {
        if (kind != LineKind::Text) continue;
        size_t start = skip_blanks(line, 0);
        if (start < line.size() && line[start] == '{') return true;
    }
    return false;
}

void read_buttons_set(const std::string& name) {
    if (name != kButtonSet) {
        skip_block();
        return;
    }
    if (find_open_brace()) read_block_body(button_set_line);
}

void read_keys_set(const std::string& name) {
    if (strcasecmp(name.c_str(), kKeySet) != 0) {
        skip_block();
        return;
    }
    if (find_open_brace()) read_block_body(key_set_line);
}

void read_button_line(const std::string& line) {
    size_t pos = 0;
    std::string name;
    next_word(line, pos, name);
    std::string modifiers, function;
    split_one_line(line, pos, modifiers, function);
    unsigned int state = line_modifiers(modifiers, "| \t");
    // Only Button1 to Button5 are accepted. The modifiers were already parsed above, so their
    // errors still appear for an illegal button name.
    if (name.size() != 7 || name.compare(0, 6, "Button") != 0 || name[6] < '1' || name[6] > '5') {
        error("illegal button specification \"%s\"", name.c_str());
        return;
    }
    FunctionRef ref = parse_function(function);
    // A function that cannot be found binds the press to nothing. An unknown function name yields
    // LaunchNothing, which leaves the old binding in place.
    bind_button(name[6] - '0', state, ref.found ? ref.code : kBoundToNothing, ref);
}

void read_key_line(const std::string& line) {
    size_t start = skip_blanks(line, 0);
    size_t end = line.find_first_of(" \t", start);
    if (end == std::string::npos) end = line.size();
    // The first word with its first and last characters removed is the key name, so "F1" in quotes
    // gives F1; the word is not decoded.
    std::string keysym_name = line.substr(start + 1, end - start - 2);
    std::string modifiers, function;
    split_one_line(line, end, modifiers, function);
    // Here modifiers are split only at '|'.
    unsigned int state = line_modifiers(modifiers, "|");
    FunctionRef ref = parse_function(function);
    int code = ref.found ? ref.code : kBoundToNothing;
    if (code != LaunchNothing)
        add_func_key(keysym_name.c_str(), state, code, ref.has_argument ? ref.argument.c_str() : nullptr);
}

}  // namespace rc
