/*
 * Turns command-line words, or the lines of spec files, into an Options record for a test client
 * window: name, class, geometry, border, several flags, WM_HINTS, WM_NORMAL_HINTS and raw
 * properties. parse_options hands the words to parse_into, which walks them in order, takes the
 * following word as a value where an option needs one, and recurses through --spec files. The hint
 * and property parsers fill their structures item by item from comma-separated lists. Malformed
 * input throws std::invalid_argument naming the bad text.
 */
#include "tests/support/client/client_options.h"

#include <fstream>
#include <map>
#include <stdexcept>

namespace qortest::client {

// Empty text gives no parts; otherwise each separator ends a part, so "a,,b" gives three parts and
// "a," gives "a" and an empty part.
std::vector<std::string> split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    if (text.empty()) return parts;
    std::size_t begin = 0;
    for (;;) {
        std::size_t end = text.find(separator, begin);
        // When no separator is left, end is npos, and substr with a count of npos takes the rest
        // of the text.
        parts.push_back(text.substr(begin, end == std::string::npos ? end : end - begin));
        if (end == std::string::npos) return parts;
        begin = end + 1;
    }
}

std::string unescape(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\' || i + 1 == text.size()) {
            out += text[i];
            continue;
        }
        char next = text[++i];
        switch (next) {
        case 'n': out += '\n'; break;
        case 't': out += '\t'; break;
        case '0': out += '\0'; break;
        case 'x': {
            // \x takes at most two hex digits, and i advances only past the digits used: "\x41"
            // gives 'A', and in "\x4g" the escape gives 4 and 'g' follows as plain text.
            std::string hex = text.substr(i + 1, 2);
            std::size_t used = 0;
            int value = 0;
            try {
                value = std::stoi(hex, &used, 16);
            } catch (const std::exception&) {
                // A failed stoi, as with no hex digit after \x, becomes used == 0, so both cases
                // get the same message.
                used = 0;
            }
            if (used == 0) throw std::invalid_argument("bad \\x escape in '" + text + "'");
            out += static_cast<char>(value);
            i += used;
            break;
        }
        default: out += next; break;  // \\ and any other escaped character
        }
    }
    return out;
}

long parse_long(const std::string& text, const std::string& what) {
    std::size_t used = 0;
    long value = 0;
    try {
        // Base 0 reads "0x1f" as hexadecimal and "017" as octal; the whole text must be consumed,
        // so "12a" and "" both throw.
        value = std::stol(text, &used, 0);
    } catch (const std::exception&) {
        used = 0;
    }
    if (used == 0 || used != text.size()) throw std::invalid_argument(what + ": '" + text + "' is not a number");
    return value;
}

namespace {

// "AxB", each side a decimal number that may be negative: hints from a
// misbehaving client are part of what the tests send.
void parse_pair(const std::string& text, char separator, const std::string& what, int& a, int& b) {
    // The search starts at index 1, so a leading minus sign on the first side is not taken for the
    // separator: "-3x5" splits at the x.
    std::size_t at = text.find(separator, 1);
    if (at == std::string::npos) throw std::invalid_argument(what + ": '" + text + "' lacks '" + separator + "'");
    auto side = [&](const std::string& part) {
        std::size_t used = 0;
        long value = 0;
        try {
            value = std::stol(part, &used, 10);
        } catch (const std::exception&) {
            used = 0;
        }
        if (used == 0 || used != part.size()) throw std::invalid_argument(what + ": bad value '" + text + "'");
        return static_cast<int>(value);
    };
    a = side(text.substr(0, at));
    b = side(text.substr(at + 1));
}

// An item without '=' is a key with an empty value, which parse_long then rejects for every key
// that needs a number.
std::pair<std::string, std::string> field(const std::string& item) {
    std::size_t eq = item.find('=');
    if (eq == std::string::npos) return {item, ""};
    return {item.substr(0, eq), item.substr(eq + 1)};
}

// The words self, root and icon pass unchecked; anything else must parse as a number. The text is
// returned either way, not the number.
std::string window_word(const std::string& value, const std::string& what) {
    if (value != "self" && value != "root" && value != "icon") parse_long(value, what);
    return value;
}

}  // namespace

// Each item sets its XWMHints flag along with the field, and a repeated key overwrites the earlier
// value. urgent=0 clears XUrgencyHint, so a later item can take back an earlier one.
void parse_wm_hints(const std::string& items, WmHintsSpec& spec) {
    XWMHints& hints = spec.hints;
    for (const auto& item : split(items, ',')) {
        auto [key, value] = field(item);
        if (key == "input") {
            hints.flags |= InputHint;
            hints.input = parse_long(value, key) != 0;
        } else if (key == "state") {
            hints.flags |= StateHint;
            if (value == "normal")
                hints.initial_state = NormalState;
            else if (value == "iconic")
                hints.initial_state = IconicState;
            else if (value == "withdrawn")
                hints.initial_state = WithdrawnState;
            else
                hints.initial_state = static_cast<int>(parse_long(value, key));
        } else if (key == "icon_window") {
            hints.flags |= IconWindowHint;
            // icon_window=new is kept as the word new; every other value must pass window_word.
            spec.icon_window = value == "new" ? value : window_word(value, key);
        } else if (key == "icon_pixmap") {
            hints.flags |= IconPixmapHint;
            // With new, hints.icon_pixmap is left as it was, and only new_icon_pixmap records the
            // request.
            spec.new_icon_pixmap = value == "new";
            if (!spec.new_icon_pixmap) hints.icon_pixmap = static_cast<Pixmap>(parse_long(value, key));
        } else if (key == "icon_mask") {
            hints.flags |= IconMaskHint;
            hints.icon_mask = static_cast<Pixmap>(parse_long(value, key));
        } else if (key == "icon_x" || key == "icon_y") {
            hints.flags |= IconPositionHint;
            (key == "icon_x" ? hints.icon_x : hints.icon_y) = static_cast<int>(parse_long(value, key));
        } else if (key == "group") {
            hints.flags |= WindowGroupHint;
            spec.group = window_word(value, key);
        } else if (key == "urgent") {
            if (parse_long(value, key))
                hints.flags |= XUrgencyHint;
            else
                hints.flags &= ~XUrgencyHint;
        } else {
            throw std::invalid_argument("unknown WM_HINTS field '" + key + "'");
        }
    }
}

// Keys set both a value and its XSizeHints flag, except the flags_only keys, which set only a
// flag.
void parse_normal_hints(const std::string& items, XSizeHints& hints) {
    static const std::map<std::string, int> gravities = {
        {"Forget", ForgetGravity},       {"NorthWest", NorthWestGravity}, {"North", NorthGravity},
        {"NorthEast", NorthEastGravity}, {"West", WestGravity},           {"Center", CenterGravity},
        {"East", EastGravity},           {"SouthWest", SouthWestGravity}, {"South", SouthGravity},
        {"SouthEast", SouthEastGravity}, {"Static", StaticGravity}};
    static const std::map<std::string, long> flags_only = {
        {"us_position", USPosition}, {"us_size", USSize}, {"p_position", PPosition}, {"p_size", PSize}};
    for (const auto& item : split(items, ',')) {
        auto [key, value] = field(item);
        // For us_position, us_size, p_position and p_size, any text after '=' is ignored.
        if (auto flag = flags_only.find(key); flag != flags_only.end()) {
            hints.flags |= flag->second;
        } else if (key == "min") {
            parse_pair(value, 'x', key, hints.min_width, hints.min_height);
            hints.flags |= PMinSize;
        } else if (key == "max") {
            parse_pair(value, 'x', key, hints.max_width, hints.max_height);
            hints.flags |= PMaxSize;
        } else if (key == "inc") {
            parse_pair(value, 'x', key, hints.width_inc, hints.height_inc);
            hints.flags |= PResizeInc;
        } else if (key == "base") {
            parse_pair(value, 'x', key, hints.base_width, hints.base_height);
            hints.flags |= PBaseSize;
        } else if (key == "min_aspect") {
            // Both aspect limits share PAspect, so giving only one of them leaves the other pair
            // at its previous values.
            parse_pair(value, '/', key, hints.min_aspect.x, hints.min_aspect.y);
            hints.flags |= PAspect;
        } else if (key == "max_aspect") {
            parse_pair(value, '/', key, hints.max_aspect.x, hints.max_aspect.y);
            hints.flags |= PAspect;
        } else if (key == "gravity") {
            hints.flags |= PWinGravity;
            auto named = gravities.find(value);
            // Gravity is either one of the names above or any number that parse_long accepts.
            hints.win_gravity = named != gravities.end() ? named->second : static_cast<int>(parse_long(value, key));
        } else {
            throw std::invalid_argument("unknown WM_NORMAL_HINTS field '" + key + "'");
        }
    }
}

// Only the first three colons split the argument, so the values may contain colons:
// "N:STRING:8:a:b" gives the text "a:b".
PropertySpec parse_property(const std::string& argument, bool after_map) {
    std::size_t first = argument.find(':');
    std::size_t second = first == std::string::npos ? first : argument.find(':', first + 1);
    std::size_t third = second == std::string::npos ? second : argument.find(':', second + 1);
    if (third == std::string::npos)
        throw std::invalid_argument("property '" + argument + "' is not NAME:TYPE:FORMAT:VALUES");
    PropertySpec spec;
    spec.name = argument.substr(0, first);
    spec.type = argument.substr(first + 1, second - first - 1);
    std::string format = argument.substr(second + 1, third - second - 1);
    std::string values = argument.substr(third + 1);
    if (format == "8")
        spec.format = 8;
    else if (format == "16")
        spec.format = 16;
    else if (format == "32")
        spec.format = 32;
    else
        throw std::invalid_argument("property '" + argument + "': format must be 8, 16 or 32");
    if (spec.name.empty() || spec.type.empty())
        throw std::invalid_argument("property '" + argument + "': empty name or type");
    // Format 8 values are one unescaped string, while 16 and 32 are comma-separated words. Only
    // 16-bit words are checked as numbers here.
    if (spec.format == 8)
        spec.text = unescape(values);
    else
        spec.words = split(values, ',');
    if (spec.format == 16)
        for (const auto& word : spec.words) parse_long(word, spec.name);
    spec.after_map = after_map;
    return spec;
}

namespace {

void parse_into(Options& options, const std::vector<std::string>& args, int nesting);

void parse_spec_file(Options& options, const std::string& path, int nesting) {
    // nesting counts the --spec levels; past 8 parsing throws, and this also ends a file that
    // names itself.
    if (nesting > 8) throw std::invalid_argument("--spec files nest too deeply at " + path);
    std::ifstream in(path);
    if (!in) throw std::invalid_argument("cannot read spec file " + path);
    std::vector<std::string> args;
    std::string line;
    // A non-blank line that does not start with '#' gives an option word and, after the first run
    // of blanks, the rest of the line as one value word, so values may contain spaces: "--name my
    // window" gives "--name" and "my window".
    while (std::getline(in, line)) {
        std::size_t start = line.find_first_not_of(" \t");
        if (start == std::string::npos || line[start] == '#') continue;
        std::size_t gap = line.find_first_of(" \t", start);
        args.push_back(line.substr(start, gap == std::string::npos ? gap : gap - start));
        if (gap != std::string::npos) {
            std::size_t value = line.find_first_not_of(" \t", gap);
            if (value != std::string::npos) args.push_back(line.substr(value));
        }
    }
    // The file's words go into the same Options at this point, so an option that comes later, in
    // the file or on the command line, overwrites an earlier one.
    parse_into(options, args, nesting + 1);
}

void parse_into(Options& options, const std::vector<std::string>& args, int nesting) {
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& option = args[i];
        // value() takes the next word and advances i, so the loop does not read it again as an
        // option; when no word is left, it throws with the option's name.
        auto value = [&]() -> const std::string& {
            if (i + 1 >= args.size()) throw std::invalid_argument(option + " needs a value");
            return args[++i];
        };
        if (option == "--name")
            options.name = value();
        else if (option == "--class") {
            auto parts = split(value(), ',');
            // --class needs exactly one comma: "xterm,XTerm" gives the instance and the class.
            if (parts.size() != 2) throw std::invalid_argument("--class takes INSTANCE,CLASS");
            options.wm_class = std::make_pair(parts[0], parts[1]);
        } else if (option == "--geometry")
            options.geometry = value();
        else if (option == "--border")
            options.border = static_cast<int>(parse_long(value(), option));
        else if (option == "--override-redirect")
            options.override_redirect = true;
        else if (option == "--unmapped")
            options.map = false;
        else if (option == "--take-focus")
            options.take_focus = true;
        else if (option == "--exit-on-delete")
            options.exit_on_delete = true;
        else if (option == "--hints") {
            // Repeated --hints options merge into one WmHintsSpec; the first one creates it.
            if (!options.wm_hints) options.wm_hints.emplace();
            parse_wm_hints(value(), *options.wm_hints);
        } else if (option == "--normal-hints") {
            // XSizeHints{} zeroes every field and flag before the first --normal-hints adds to
            // them.
            if (!options.normal_hints) options.normal_hints = XSizeHints{};
            parse_normal_hints(value(), *options.normal_hints);
        } else if (option == "--prop")
            options.properties.push_back(parse_property(value(), false));
        else if (option == "--prop-after")
            options.properties.push_back(parse_property(value(), true));
        else if (option == "--spec")
            parse_spec_file(options, value(), nesting);
        else
            throw std::invalid_argument("unknown option " + option);
    }
}

}  // namespace

// Parsing starts from a default Options at nesting level 0.
Options parse_options(const std::vector<std::string>& args) {
    Options options;
    parse_into(options, args, 0);
    return options;
}

}  // namespace qortest::client
