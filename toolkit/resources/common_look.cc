// The common look of every toolkit object: fonts, widths, delays and
// colour names read from the resources, with their fixes.
#include "toolkit/display/connection.h"
#include "toolkit/display/keyboard.h"
#include "toolkit/events/events.h"
#include "toolkit/resources/resources.h"
#include "toolkit/resources/toolkit_strings.h"

#include <climits>

namespace {

// Rows are kept as strings here and become `MLResourceRow` entries at read time, with the defaults
// chosen then.
struct CommonRow {
    const char* name;
    const char* class_name;
    MLConverter converter;
    const char* default_text;
};

// One row per slot of the common look, in slot order.
const CommonRow kCommonRows[MLCommonResourceCount] = {
    {"font", "Font", MLCvtFont, nullptr},
    {"textFont", "TextFont", MLCvtTextFont, nullptr},
    {"menuFont", "Font", MLCvtFont, mlsi_largeLabelFont},
    {"shadowWidth", "ShadowWidth", MLCvtInt, "0"},
    {"highlightWidth", "ShadowWidth", MLCvtInt, "0"},
    {"menuBackingStore", "BackingStore", MLCvtBool, "on"},
    {"menuDelay", "MenuDelay", MLCvtInt, "-1"},
    {"doubleClickTime", "DoubleClickTime", MLCvtInt, "-1"},
    {"scrollbarWidth", "ScrollbarWidth", MLCvtInt, "0"},
    {"background", "Background", MLCvtString, mlsc_QORGray},
    {"foreground", "Foreground", MLCvtString, nullptr},
    {"highlightColor", "HighlightColor", MLCvtString, nullptr},  // depends on the visual
    {"stringSelections", "StringSelections", MLCvtString, nullptr},
    {"geometry", "Geometry", MLCvtString, nullptr},
};

// Each slot is an index into `kCommonRows` and into the words array, and its bit in the override
// and wanted masks is 1UL << slot. The order must therefore match `kCommonRows` entry for entry.
enum Slot {
    kFont,
    kTextFont,
    kMenuFont,
    kShadow,
    kHighlight,
    kBackingStore,
    kMenuDelay,
    kDoubleClick,
    kScrollbar,
    kBackground,
    kForeground,
    kHighlightColor,
    kSelections,
    kGeometry
};

// Any visual class above GrayScale shows colours.
bool colour_visual(const MLConnection* conn) { return conn->visual_class > GrayScale; }

// Chosen at read time because the default depends on the connection's visual.
const char* highlight_default(const MLConnection* conn) {
    return colour_visual(conn) ? mlsc_QORGreen : mlsc_QORDarkGray;
}

// Clamps the long a converter stored to the int range. For example, a value above INT_MAX becomes
// INT_MAX.
int to_int(intptr_t word) {
    long value = static_cast<long>(word);
    return value < INT_MIN ? INT_MIN : value > INT_MAX ? INT_MAX : static_cast<int>(value);
}

MLFontRec* fallback_font(MLConnection* conn) { return MLRefFont(conn->default_font); }

// Asks for the default font of the given fixed-ness. When there is none, it falls back to a new
// reference to the connection's default font.
MLFontRec* resolution_font(MLConnection* conn, int fixed) {
    MLFontRec* font = MLGetDefaultFont(conn, 0, fixed);
    return font ? font : fallback_font(conn);
}

// The table's defaults of "0" and "-1" land here, so these values are the effective defaults.
// Highlight width becomes the larger of shadow width and 2. Scrollbar width 0 becomes 15, and 3
// becomes 5.
void fix_numbers(MLCommonResources& look) {
    if (look.shadowWidth < 1) look.shadowWidth = 2;
    if (look.highlightWidth < 1) look.highlightWidth = look.shadowWidth >= 2 ? look.shadowWidth : 2;
    if (look.menuDelay < 0) look.menuDelay = 100;
    if (look.doubleClickTime < 0) look.doubleClickTime = 500;
    if (look.scrollbarWidth < 1) look.scrollbarWidth = 15;
    if (look.scrollbarWidth < 5) look.scrollbarWidth = 5;
}

// Fills each font that was not read or not converted. A wanted font gets the resolution default,
// and an unwanted one gets a reference to the connection's default font. When both are wanted, the
// menu font shares the main font with an added reference.
void fix_fonts(MLConnection* conn, unsigned long wanted) {
    MLCommonResources& look = conn->common;
    if (!look.font) look.font = (wanted & MLCommonFont) ? resolution_font(conn, 0) : fallback_font(conn);
    if (!look.textFont) look.textFont = (wanted & MLCommonTextFont) ? resolution_font(conn, 1) : fallback_font(conn);
    if (!look.menuFont) {
        if (!(wanted & MLCommonMenuFont))
            look.menuFont = fallback_font(conn);
        else if (wanted & MLCommonFont)
            look.menuFont = MLRefFont(look.font);
        else
            look.menuFont = resolution_font(conn, 0);
    }
}

}  // namespace

int MLGetCommonResources(MLConnection* conn, unsigned long override_mask, const char* const* overrides,
                         unsigned long wanted_mask) {
    // Without the name and class quarks there is no root for the lookups. A non-zero override mask
    // needs an overrides array.
    if (!conn || (override_mask && !overrides) || !conn->name_quark || !conn->class_quark) return 0;
    // Reset so that no value from an earlier call survives a slot that is skipped or fails to
    // convert.
    conn->common = MLCommonResources{};

    // Every converter fills one pointer-sized word; the typed look is
    // copied out of these words afterwards.
    intptr_t words[MLCommonResourceCount] = {};
    MLResourceRow rows[MLCommonResourceCount];
    int count = 0;
    for (int slot = 0; slot < MLCommonResourceCount; slot++) {
        const CommonRow& row = kCommonRows[slot];
        unsigned long bit = 1UL << slot;
        bool overridden = (override_mask & bit) != 0;
        // The three font slots are skipped unless wanted or overridden, so no font is opened for
        // them. Their words stay 0 and `fix_fonts` fills them. All other slots are always read.
        if (slot <= kMenuFont && !overridden && !(wanted_mask & bit)) continue;
        const char* default_text = slot == kHighlightColor ? highlight_default(conn) : row.default_text;
        // The offset slot * sizeof(intptr_t) places each result in `words[slot]`. An override's
        // text, which may be null, takes the place of the row's default text.
        rows[count++] = {reinterpret_cast<intptr_t>(row.name), reinterpret_cast<intptr_t>(row.class_name),
                         row.converter, slot * sizeof(intptr_t), overridden ? overrides[slot] : default_text};
    }

    MLRefreshKeyboardMapping(conn, nullptr);
    XrmQuark names[] = {conn->name_quark, NULLQUARK, NULLQUARK};
    XrmQuark classes[] = {conn->class_quark, NULLQUARK, NULLQUARK};
    MLGetSResources(conn, names, classes, 1, words, rows, count);

    MLCommonResources& look = conn->common;
    // A word of a skipped or failed row is still 0, which gives null pointers and zero numbers for
    // the fixes below.
    look.font = reinterpret_cast<MLFontRec*>(words[kFont]);
    look.textFont = reinterpret_cast<MLFontRec*>(words[kTextFont]);
    look.menuFont = reinterpret_cast<MLFontRec*>(words[kMenuFont]);
    look.shadowWidth = to_int(words[kShadow]);
    look.highlightWidth = to_int(words[kHighlight]);
    look.menuBackingStore = to_int(words[kBackingStore]);
    look.menuDelay = to_int(words[kMenuDelay]);
    look.doubleClickTime = to_int(words[kDoubleClick]);
    look.scrollbarWidth = to_int(words[kScrollbar]);
    look.background = reinterpret_cast<const char*>(words[kBackground]);
    look.foreground = reinterpret_cast<const char*>(words[kForeground]);
    look.highlightColor = reinterpret_cast<const char*>(words[kHighlightColor]);
    look.stringSelections = reinterpret_cast<const char*>(words[kSelections]);
    look.geometry = reinterpret_cast<const char*>(words[kGeometry]);

    // The fixes must follow the copy. `fix_fonts` also needs `wanted_mask` to choose between the
    // resolution default and the connection's font.
    fix_numbers(look);
    fix_fonts(conn, wanted_mask);
    return 1;
}

// Returns the bits of the slots it set, for use as the override mask. Menu font, background and
// highlight colour get null text, so their rows are read with no default.
unsigned long MLSetWMCommonDefaults(MLConnection*, const char** overrides) {
    if (!overrides) return 0;
    overrides[kFont] = mlsi_smallLabelFont;
    overrides[kMenuFont] = nullptr;
    overrides[kShadow] = "1";
    overrides[kBackground] = nullptr;
    overrides[kHighlightColor] = nullptr;
    return MLCommonFont | MLCommonMenuFont | MLCommonShadowWidth | MLCommonBackground | MLCommonHighlightColor;
}

MLConnection* MLGetOldCommonWMDefaults(MLConnection* conn) {
    if (!conn || !conn->display) return conn;
    // Only a screen with real colours has a second pair of colour names.
    if (DefaultVisual(conn->display, conn->screen)->map_entries <= 2) return conn;
    auto read = [conn](const char* name, const char* class_name, const char* default_text, const char** slot) {
        XrmQuark names[] = {conn->name_quark, XrmStringToQuark(name), NULLQUARK};
        XrmQuark classes[] = {conn->class_quark, XrmStringToQuark(class_name), NULLQUARK};
        ml_get_resource_row(conn, names, classes, MLCvtString, slot, default_text);
    };
    // Only names still null are read, for example a background left null by
    // `MLSetWMCommonDefaults` that nothing else supplied.
    if (!conn->common.background)
        read("inactiveBackground", "InactiveBackground", mlsc_QORGray, &conn->common.background);
    if (!conn->common.highlightColor)
        read("activeBackground", "ActiveBackground", highlight_default(conn), &conn->common.highlightColor);
    return conn;
}
