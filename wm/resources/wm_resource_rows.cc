// The resource rows of the window manager's global settings: name, class,
// converter, slot and default text.
#include <cstddef>
#include <cstdint>

#include "wm/resources/resources.h"

namespace {

// Builds one table row. The call holds a reinterpret_cast, so it can never be a constant
// expression, and the tables are filled during dynamic initialisation; a static initialiser in
// another file must not read them. A null default_text marks a setting that wm_init_resources
// fills itself when nothing was read: the font from the toolkit, the placement from useIconBox,
// the image sizes from the bitmap-size rows.
MLResourceRow row(const char* name, const char* class_name, MLConverter converter, size_t offset,
                  const char* default_text) {
    // The name and class are stored as their string addresses in integer fields; reread_rows casts
    // them back to const char* before making quarks, so these fields must keep holding addresses.
    return {reinterpret_cast<intptr_t>(name), reinterpret_cast<intptr_t>(class_name), converter, offset, default_text};
}

// Byte offset of a slot in WmResourceValues: a converted value is stored at that offset from
// &wm_resources, and wm_init_resources finds the stippleTitles row by comparing offsets. Being a
// macro, it ignores the namespace and stays usable to the end of the file.
#define SLOT(field) offsetof(WmResourceValues, field)

}  // namespace

// stippleTitles has no fixed default: it depends on the visual and is set
// when the rows are read.
const MLResourceRow wm_resource_rows[] = {
    row("resizeBorderWidth", "FrameBorderWidth", MLCvtInt, SLOT(resizeBorderWidth), "-1"),
    row("iconFont", "Font", MLCvtFont, SLOT(iconFont), nullptr),
    row("moveThreshold", "MoveThreshold", MLCvtInt, SLOT(moveThreshold), "4"),
    row("xorValue", "XorValue", MLCvtInt, SLOT(xorValue), "0"),
    row("modifier", "Modifier", wm_cvt_modifier, SLOT(modifier), "alt"),
    row("highlightDark", "MwmCompatibility", MLCvtBool, SLOT(highlightDark), "on"),
    row("stippleTitles", "Stipple", MLCvtBool, SLOT(stippleTitles), nullptr),
    row("disableClose", "DisableClose", MLCvtBool, SLOT(disableClose), "off"),
    row("hotKeys", "HotKeys", MLCvtBool, SLOT(hotKeys), "on"),
    row("tabKeys", "HotKeys", MLCvtBool, SLOT(tabKeys), "on"),
    row("backingStore", "BackingStore", MLCvtBool, SLOT(backingStore), "off"),
    row("packIcons", "PackIcons", MLCvtBool, SLOT(packIcons), "off"),
    row("stippleIcons", "Stipple", MLCvtBool, SLOT(stippleIcons), "on"),
    row("gridMoveIcons", "GridMoveIcons", MLCvtBool, SLOT(gridMoveIcons), "off"),
    row("flashBorders", "Flash", MLCvtBool, SLOT(flashBorders), "on"),
    row("underFlashGuard", "OlwmCompatibility", MLCvtBool, SLOT(underFlashGuard), "off"),
    row("fillTitles", "MwmCompatibility", MLCvtBool, SLOT(fillTitles), "on"),
    row("moveOpaque", "MoveOpaque", MLCvtBool, SLOT(moveOpaque), "off"),
    // "default" is no Boolean: the slot keeps its "not given" mark.
    row("focusAutoRaise", "FocusAutoRaise", MLCvtBool, SLOT(focusAutoRaise), "default"),
    row("focusLenience", "Lenience", MLCvtBool, SLOT(focusLenience), "off"),
    row("sizeLenience", "Lenience", MLCvtBool, SLOT(sizeLenience), "on"),
    row("reconfigureLenience", "Lenience", MLCvtBool, SLOT(reconfigureLenience), "on"),
    row("propertyLenience", "Lenience", MLCvtBool, SLOT(propertyLenience), "on"),
    row("transientLenience", "Lenience", MLCvtBool, SLOT(transientLenience), "off"),
    row("modalLenience", "Lenience", MLCvtBool, SLOT(modalLenience), "off"),
    row("ignoreBlankNames", "IgnoreBlankNames", MLCvtBool, SLOT(ignoreBlankNames), "off"),
    row("fakeTransients", "MwmCompatibility", MLCvtBool, SLOT(fakeTransients), "on"),
    row("lowerOnIconify", "LowerOnIconify", MLCvtBool, SLOT(lowerOnIconify), "off"),
    row("useIconBox", "UseIconBox", MLCvtBool, SLOT(useIconBox), "off"),
    row("limitResize", "LimitResize", MLCvtBool, SLOT(limitResize), "on"),
    row("motifWmInfo", "MwmCompatibility", MLCvtBool, SLOT(motifWmInfo), "on"),
    row("killSiblings", "KillSiblings", MLCvtBool, SLOT(killSiblings), "on"),
    row("keyboardFocusPolicy", "KeyboardFocusPolicy", wm_cvt_focus_policy, SLOT(keyboardFocusPolicy), "click"),
    row("iconPlacement", "IconPlacement", wm_cvt_icon_placement, SLOT(iconPlacement), nullptr),
    row("keepOnScreen", "KeepOnScreen", MLCvtInt, SLOT(keepOnScreen), "10"),
    row("keepWithinScreen", "KeepWithinScreen", MLCvtBool, SLOT(keepWithinScreen), "on"),
    row("iconBoxGeometry", "IconBoxGeometry", MLCvtString, SLOT(iconBoxGeometry), nullptr),
    row("maximumMaximumGeometry", "MaximumMaximumGeometry", MLCvtString, SLOT(maximumMaximumGeometry), "2000x2000"),
    row("iconGridGeometry", "IconGridGeometry", MLCvtString, SLOT(iconGridGeometry), nullptr),
    row("iconImageMaximum", "IconImageMaximum", MLCvtString, SLOT(iconImageMaximum), nullptr),
    row("iconBoxTitle", "IconBoxTitle", MLCvtString, SLOT(iconBoxTitle), "Icons"),
    row("loadMwmResources", "LoadMwmResources", MLCvtBool, SLOT(loadMwmResources), "off"),
    row("autoRaiseDelay", "AutoRaiseDelay", MLCvtInt, SLOT(autoRaiseDelay), "0"),
    row("configFile", "ConfigFile", MLCvtString, SLOT(configFile), nullptr),
    row("openWinFkeys", "OpenWinFkeys", MLCvtBool, SLOT(openWinFkeys), "off"),
};
// Counted from the array itself, so adding a row needs no other edit; wm_init_resources copies
// exactly this many rows before patching the stippleTitles default.
const int wm_resource_row_count = static_cast<int>(sizeof wm_resource_rows / sizeof wm_resource_rows[0]);

// Older names, read one at a time by read_fallback, which indexes this array with a WmFallbackRow,
// so each position must match that enum. Each row writes a slot a main row already owns and is
// read only while that slot still looks unset. The defaults keep it unset: "-1" stays negative, so
// resizeBorderWidth becomes 9; "0" stays below 1, so each image size becomes 50.
const MLResourceRow wm_fallback_rows[WM_FALLBACK_COUNT] = {
    row("frameBorderWidth", "FrameBorderWidth", MLCvtInt, SLOT(resizeBorderWidth), "-1"),
    row("iconDirection", "IconDirection", wm_cvt_icon_direction, SLOT(iconPlacement), nullptr),
    row("raiseFocus", "AutoRaise", MLCvtBool, SLOT(focusAutoRaise), "default"),
    row("iconBitmapWidth", "IconBitmapSize", MLCvtInt, SLOT(iconImageMaxWidth), "0"),
    row("iconBitmapHeight", "IconBitmapSize", MLCvtInt, SLOT(iconImageMaxHeight), "0"),
};

// The row readers and converters store pointer-sized words.
static_assert(sizeof(long) == sizeof(void*) && sizeof(MLFontRec*) == sizeof(void*) &&
              sizeof(const char*) == sizeof(void*));
// reread_rows copies one pointer-sized word into each slot a row names. The main rows name 45
// distinct slots, and wm_resources.cc also writes iconImageMaxWidth, iconImageMaxHeight and
// explicitFocus. Adding or widening a field stops the build here until this count changes with it.
static_assert(sizeof(WmResourceValues) == 48 * sizeof(void*));
