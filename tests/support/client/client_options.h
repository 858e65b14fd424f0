#pragma once

#include <X11/Xutil.h>

#include <optional>
#include <string>
#include <vector>

namespace qortest::client {

// A property to set on the client's window. Items of formats 16 and 32 are
// kept as words until the window exists: numbers, "self", "root", "icon",
// or atom names.
struct PropertySpec {
    std::string name;
    std::string type;
    int format = 8;
    std::string text;                // format 8
    std::vector<std::string> words;  // formats 16 and 32
    bool after_map = false;
};

// WM_HINTS fields; windows are words ("self", "root", "icon", a number)
// resolved once the window exists. icon_window "new" makes a window.
struct WmHintsSpec {
    XWMHints hints{};
    std::string icon_window;
    std::string group;
    bool new_icon_pixmap = false;
};

struct Options {
    std::optional<std::string> name;  // WM_NAME
    std::optional<std::pair<std::string, std::string>> wm_class;
    std::string geometry = "200x100+10+10";
    int border = 0;
    bool override_redirect = false;
    bool map = true;
    bool take_focus = false;      // answers WM_TAKE_FOCUS by taking the focus
    bool exit_on_delete = false;  // leaves on WM_DELETE_WINDOW, as real clients do
    std::optional<WmHintsSpec> wm_hints;
    std::optional<XSizeHints> normal_hints;  // position and size come from the geometry
    std::vector<PropertySpec> properties;
};

// Parses the command line; "--spec FILE" reads more options from a file, one
// "--option value" a line ('#' starts a comment line). Throws
// std::invalid_argument with a message naming the bad option.
Options parse_options(const std::vector<std::string>& args);

// "NAME:TYPE:FORMAT:VALUES", VALUES being the rest of the argument.
PropertySpec parse_property(const std::string& argument, bool after_map);

// Format-8 values take C escapes: \n \t \\ \0 and \xHH.
std::string unescape(const std::string& text);

std::vector<std::string> split(const std::string& text, char separator);

// "field=value,..." items into the hints, which may already hold fields.
void parse_wm_hints(const std::string& items, WmHintsSpec& spec);
void parse_normal_hints(const std::string& items, XSizeHints& hints);

// A number in C notation (0x.. for hex), the whole text.
long parse_long(const std::string& text, const std::string& what);

}  // namespace qortest::client
