// Menu and TearOffMenu definitions of the rc file.
#include "launcher/menus.h"
#include "launcher/parse_reader.h"
#include "launcher/screens.h"

namespace rc {

namespace {

void add_item(LaunchMenu* menu, const std::string& label, const FunctionRef& ref) {
    const char* argument = ref.has_argument ? ref.argument.c_str() : nullptr;
    if (ref.code == LaunchTitle) {
        if (menu->item_count > 0) add_to_menu(menu, nullptr, nullptr, LaunchSeparator, 0);
        add_to_menu(menu, label.c_str(), argument, LaunchTitle, 0);
        add_to_menu(menu, nullptr, nullptr, LaunchSeparator, 0);
        return;
    }
    add_to_menu(menu, label.c_str(), argument, ref.code, 0);
}

// One body line: a label and a function reference.
void menu_line(LaunchMenu* menu, const std::string& line) {
    size_t pos = 0;
    bool quoted = false;
    std::string label;
    if (!next_word(line, pos, label, &quoted)) return;
    std::string_view function;
    std::string next;  // a function on the next line
    if (!quoted) {
        size_t after = skip_blanks(line, pos);
        if (after >= line.size()) {
            // One word alone: a function reference whose label is what
            // stands before it.
            FunctionRef ref = parse_function(label);
            if (ref.found) add_item(menu, ref.before, ref);
            return;
        }
        // An unquoted label is followed by one word: the whole function.
        size_t end = line.find_first_of(" \t", after);
        function =
            std::string_view(line).substr(after, end == std::string::npos ? std::string_view::npos : end - after);
    } else {
        size_t start = skip_blanks(line, pos);
        if (start < line.size() && line[start] == '_' && start + 1 < line.size()) {
            warning_once(warned_mnemonics, "mnemonics not supported");
            start = skip_blanks(line, start + 2);
        }
        if (start >= line.size()) {
            // The function is on the next line; a line without one stands
            // on its own and the label is dropped.
            LineKind kind = read_line(next);
            if (kind == LineKind::End) return;
            if (kind == LineKind::BlockEnd) next.assign(1, '}');
            if (!has_function(next)) {
                push_back(next);
                return;
            }
            function = next;
        } else {
            function = std::string_view(line).substr(start);
        }
    }
    FunctionRef ref = parse_function(function);
    if (!ref.found) return;
    if (skip_blanks(ref.before, 0) < ref.before.size()) {
        key_spec_errors(ref.before);
        warning_once(warned_accelerators, "accelerators not supported");
    }
    add_item(menu, label, ref);
}

}  // namespace

bool read_menu(const std::string& name, int style) {
    LaunchMenu* menu = find_menu_root(name.c_str(), style);
    if (!menu) menu = new_root_menu(name.c_str(), style);
    if (menu) menu->complete = 1;
    if (!find_open_brace()) {
        error("Unable to find matching brace for definition of menu \"%s\"", name.c_str());
        return false;
    }
    std::string line;
    while (read_line(line) == LineKind::Text) {
        size_t start = skip_blanks(line, 0);
        if (start < line.size() && line[start] == '}') break;
        if (start >= line.size() || !menu) continue;
        menu_line(menu, line);
    }
    return true;
}

}  // namespace rc
