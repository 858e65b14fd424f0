// The window manager's global settings read from a real display's resource
// database, the values derived from them, and its atoms.
// gtest before Xlib: Xlib defines None and Bool as macros.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/keysym.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "tests/wm/wm_display_fixture.h"
#include "toolkit/display/connection.h"
#include "wm/resources/resources.h"
#include "wm/lifecycle/wm.h"

namespace {

using LongField = long WmResourceValues::*;
using TextField = const char* WmResourceValues::*;

// One reading of the settings: the resource lines it starts from, the number and text fields to
// check afterwards, and optionally a visual class forced onto the connection.
struct ResourceCase {
    const char* what;
    std::vector<const char*> lines;  // resource lines, as "-xrm" would give them
    std::vector<std::pair<LongField, long>> numbers;
    std::vector<std::pair<TextField, const char*>> texts = {};  // null: not given
    int visual_class = -1;  // the connection's visual class for this case, -1 as it is
};

// Adds the icon font to the base fixture's tear-down and runs a list of cases, each on a fresh
// connection.
class WmResources : public WmConnectionTest {
protected:
    // The icon font read with the settings goes with the connection.
    void disconnect() override {
        // The font is freed only while a connection exists, and the field is nulled so it no
        // longer points at a freed font.
        if (wm_conn) {
            MLFreeFont(wm_resources.iconFont);
            wm_resources.iconFont = nullptr;
        }
        WmConnectionTest::disconnect();
    }

    // Each case connects with its own lines, optionally forces the visual class, reads the
    // settings once, and compares every listed field through its member pointer; SCOPED_TRACE
    // names the failing case.
    void run_cases(const std::vector<ResourceCase>& cases) {
        for (const ResourceCase& c : cases) {
            SCOPED_TRACE(c.what);
            ASSERT_NE(connect(c.lines), nullptr);
            // The visual class is set after connecting and before reading, so the reading sees the
            // forced class and not the server's own.
            if (c.visual_class >= 0) wm_conn->visual_class = c.visual_class;
            ASSERT_EQ(wm_init_resources(), 1);
            for (const auto& [field, value] : c.numbers) EXPECT_EQ(wm_resources.*field, value);
            // A null text expects the field itself to be null, not an empty string.
            for (const auto& [field, text] : c.texts) {
                if (text)
                    EXPECT_STREQ(wm_resources.*field, text);
                else
                    EXPECT_EQ(wm_resources.*field, nullptr);
            }
        }
    }
};

using V = WmResourceValues;

TEST_F(WmResources, NoResourcesGiveTheDefaultsAndDerivedValues) {
    run_cases({{"no resources",
                {},
                {{&V::resizeBorderWidth, 9},
                 {&V::moveThreshold, 4},
                 {&V::xorValue, 0},
                 {&V::highlightDark, 1},
                 {&V::stippleTitles, 1},
                 {&V::disableClose, 0},
                 {&V::hotKeys, 1},
                 {&V::tabKeys, 1},
                 {&V::backingStore, 0},
                 {&V::packIcons, 0},
                 {&V::stippleIcons, 1},
                 {&V::gridMoveIcons, 0},
                 {&V::flashBorders, 1},
                 {&V::underFlashGuard, 0},
                 {&V::fillTitles, 1},
                 {&V::moveOpaque, 0},
                 {&V::focusAutoRaise, 1},
                 {&V::focusLenience, 0},
                 {&V::sizeLenience, 1},
                 {&V::reconfigureLenience, 1},
                 {&V::propertyLenience, 1},
                 {&V::transientLenience, 0},
                 {&V::modalLenience, 0},
                 {&V::ignoreBlankNames, 0},
                 {&V::fakeTransients, 1},
                 {&V::explicitFocus, 0},
                 {&V::lowerOnIconify, 0},
                 {&V::useIconBox, 0},
                 {&V::limitResize, 1},
                 {&V::motifWmInfo, 1},
                 {&V::killSiblings, 1},
                 {&V::keyboardFocusPolicy, WM_FOCUS_CLICK},
                 {&V::iconPlacement, 6},
                 {&V::keepOnScreen, 10},
                 {&V::keepWithinScreen, 1},
                 {&V::loadMwmResources, 0},
                 {&V::autoRaiseDelay, 0},
                 {&V::openWinFkeys, 0},
                 {&V::iconImageMaxWidth, 50},
                 {&V::iconImageMaxHeight, 50}},
                {{&V::iconBoxGeometry, nullptr},
                 {&V::maximumMaximumGeometry, "2000x2000"},
                 {&V::iconGridGeometry, nullptr},
                 {&V::iconImageMaximum, nullptr},
                 {&V::iconBoxTitle, "Icons"},
                 {&V::configFile, nullptr}}}});
    // Icon labels fall back to the common font, with a reference of their own.
    ASSERT_NE(wm_conn->common.font, nullptr);
    EXPECT_EQ(wm_resources.iconFont, wm_conn->common.font);
    // One reference belongs to the common font and one to iconFont, so freeing iconFont in
    // disconnect still leaves the common font its own reference.
    EXPECT_GE(wm_conn->common.font->refcount, 2);
}

TEST_F(WmResources, GivenValuesAndTheirFallbacks) {
    // A border of 0 is kept as a width, while negative values in both rows are refused and leave
    // the default 9. frameBorderWidth fills in only when resizeBorderWidth is absent. The class
    // HotKeys sets both hotKeys and tabKeys, and a name entry beats it. Booleans are judged by
    // their leading letters: "nonsense" reads as no (0) and "yesterday" as yes (1). "of" is too
    // short to tell on from off, and "maybe" is no Boolean, so each field keeps its default.
    // Modifier words joined by | combine their masks.
    run_cases({
        {"resize border", {"qorwm*resizeBorderWidth: 4"}, {{&V::resizeBorderWidth, 4}}},
        {"zero border is a width", {"qorwm*resizeBorderWidth: 0"}, {{&V::resizeBorderWidth, 0}}},
        {"frame border fills in", {"qorwm*frameBorderWidth: 3"}, {{&V::resizeBorderWidth, 3}}},
        {"resize border wins",
         {"QORwm*resizeBorderWidth: 5", "QORwm*frameBorderWidth: 3"},
         {{&V::resizeBorderWidth, 5}}},
        {"negative borders", {"*resizeBorderWidth: -5", "*frameBorderWidth: -2"}, {{&V::resizeBorderWidth, 9}}},
        {"class shared by two", {"qorwm*HotKeys: off"}, {{&V::hotKeys, 0}, {&V::tabKeys, 0}}},
        {"name beats class", {"qorwm*HotKeys: off", "qorwm*tabKeys: yes"}, {{&V::hotKeys, 0}, {&V::tabKeys, 1}}},
        {"Boolean by leading letters",
         {"*motifWmInfo: nonsense", "*packIcons: yesterday"},
         {{&V::motifWmInfo, 0}, {&V::packIcons, 1}}},
        {"too short for off: default", {"*killSiblings: of"}, {{&V::killSiblings, 1}}},
        {"not a Boolean: default",
         {"*limitResize: maybe", "*moveOpaque: maybe"},
         {{&V::limitResize, 1}, {&V::moveOpaque, 0}}},
        {"integers",
         {"*xorValue: 255", "*keepOnScreen: 0", "*autoRaiseDelay: 250"},
         {{&V::xorValue, 255}, {&V::keepOnScreen, 0}, {&V::autoRaiseDelay, 250}}},
        {"texts",
         {"*iconBoxTitle: My icons", "*iconBoxGeometry: 300x200+10+10", "*configFile: /tmp/rc",
          "*iconGridGeometry: 64x64", "*maximumMaximumGeometry: 1000x800"},
         {},
         {{&V::iconBoxTitle, "My icons"},
          {&V::iconBoxGeometry, "300x200+10+10"},
          {&V::configFile, "/tmp/rc"},
          {&V::iconGridGeometry, "64x64"},
          {&V::maximumMaximumGeometry, "1000x800"}}},
        {"modifier words", {"qorwm*modifier: shift|control"}, {{&V::modifier, ShiftMask | ControlMask}}},
        {"modifier table word", {"qorwm*modifier: m4"}, {{&V::modifier, Mod4Mask}}},
        {"open-look keys", {"*openWinFkeys: on"}, {{&V::openWinFkeys, 1}}},
    });
}

// Values are clamped into 0..10: 25 becomes 10 and -3 becomes 0. Text that is not a number reads
// as 0, not as the default 4.
TEST_F(WmResources, MoveThresholdIsClamped) {
    run_cases({
        {"above ten", {"*moveThreshold: 25"}, {{&V::moveThreshold, 10}}},
        {"below zero", {"*moveThreshold: -3"}, {{&V::moveThreshold, 0}}},
        {"inside", {"*moveThreshold: 7"}, {{&V::moveThreshold, 7}}},
        {"not a number is zero", {"*moveThreshold: many"}, {{&V::moveThreshold, 0}}},
    });
}

// Placement words are matched in any case, with quotes allowed: "left top" gives 0, "top left" 1,
// "right bottom" 4 and "bottom right" 5. A valid placement wins over both the direction and the
// icon box. A run-together word fails and falls to the direction: ne-v gives 3 and sw-v gives 7.
// When neither names a place, the icon box gives 0, and without it the default 6 stands.
TEST_F(WmResources, IconPlacementFromPlacementDirectionOrIconBox) {
    run_cases({
        {"icon box, nothing named", {"*useIconBox: on"}, {{&V::useIconBox, 1}, {&V::iconPlacement, 0}}},
        {"placement words", {"*iconPlacement: left top"}, {{&V::iconPlacement, 0}}},
        {"any case and a quote", {"*iconPlacement: \"Right Bottom\""}, {{&V::iconPlacement, 4}}},
        {"placement beats the icon box", {"*useIconBox: on", "*iconPlacement: bottom right"}, {{&V::iconPlacement, 5}}},
        {"one word fails, direction used",
         {"*iconPlacement: lefttop", "*iconDirection: ne-v"},
         {{&V::iconPlacement, 3}}},
        {"one word fails, nothing else", {"*iconPlacement: lefttop"}, {{&V::iconPlacement, 6}}},
        {"direction alone", {"*iconDirection: sw-v"}, {{&V::iconPlacement, 7}}},
        {"placement beats direction", {"*iconPlacement: top left", "*iconDirection: se-h"}, {{&V::iconPlacement, 1}}},
        {"bad direction, icon box", {"*iconDirection: up", "*useIconBox: true"}, {{&V::iconPlacement, 0}}},
    });
}

// "explicit" and even its first letter "E" give the click policy with explicitFocus set. Pointer
// focus turns the auto-raise default off, unless focusAutoRaise, raiseFocus or its class AutoRaise
// turns it on. focusAutoRaise beats raiseFocus. "default" is no Boolean, so pointer's off stands.
// An unknown policy falls back to click without the explicit flag.
TEST_F(WmResources, FocusPolicyAndAutoRaise) {
    run_cases({
        {"explicit is click with the flag",
         {"*keyboardFocusPolicy: explicit"},
         {{&V::keyboardFocusPolicy, WM_FOCUS_CLICK}, {&V::explicitFocus, 1}, {&V::focusAutoRaise, 1}}},
        {"one letter of explicit",
         {"*keyboardFocusPolicy: E"},
         {{&V::keyboardFocusPolicy, WM_FOCUS_CLICK}, {&V::explicitFocus, 1}}},
        {"click",
         {"*keyboardFocusPolicy: click"},
         {{&V::keyboardFocusPolicy, WM_FOCUS_CLICK}, {&V::explicitFocus, 0}, {&V::focusAutoRaise, 1}}},
        {"pointer turns auto-raise off",
         {"*keyboardFocusPolicy: pointer"},
         {{&V::keyboardFocusPolicy, WM_FOCUS_POINTER}, {&V::focusAutoRaise, 0}}},
        {"pointer with focusAutoRaise",
         {"*keyboardFocusPolicy: pointer", "*focusAutoRaise: on"},
         {{&V::keyboardFocusPolicy, WM_FOCUS_POINTER}, {&V::focusAutoRaise, 1}}},
        {"pointer with raiseFocus", {"*keyboardFocusPolicy: pointer", "*raiseFocus: yes"}, {{&V::focusAutoRaise, 1}}},
        {"raiseFocus by its class", {"*keyboardFocusPolicy: pointer", "*AutoRaise: yes"}, {{&V::focusAutoRaise, 1}}},
        {"click without auto-raise", {"*focusAutoRaise: off"}, {{&V::focusAutoRaise, 0}}},
        {"raiseFocus off", {"*raiseFocus: off"}, {{&V::focusAutoRaise, 0}}},
        {"focusAutoRaise beats raiseFocus", {"*focusAutoRaise: off", "*raiseFocus: on"}, {{&V::focusAutoRaise, 0}}},
        {"default is no Boolean",
         {"*focusAutoRaise: default", "*keyboardFocusPolicy: pointer"},
         {{&V::focusAutoRaise, 0}}},
        // A policy that names nothing falls back to the row's default text.
        {"unknown policy",
         {"*keyboardFocusPolicy: sloppy"},
         {{&V::keyboardFocusPolicy, WM_FOCUS_CLICK}, {&V::explicitFocus, 0}}},
    });
}

// The depth is checked on a first connection; the case itself then reconnects, and "off" is
// overridden because the root is deeper than one bit.
TEST_F(WmResources, FlashBordersStayOnADeepRoot) {
    ASSERT_NE(connect({}), nullptr);
    ASSERT_GT(DefaultDepth(wm_conn->display, wm_conn->screen), 1);
    run_cases({{"flashBorders off", {"*flashBorders: off"}, {{&V::flashBorders, 1}}}});
}

// Without a setting, titles are stippled on colour classes and not on grey ones. An explicit value
// wins either way, and the shared class Stipple sets the icons too.
TEST_F(WmResources, StippledTitlesFollowTheVisualClass) {
    run_cases({
        {"static grey", {}, {{&V::stippleTitles, 0}}, {}, StaticGray},
        {"grey scale", {}, {{&V::stippleTitles, 0}}, {}, GrayScale},
        {"static colour", {}, {{&V::stippleTitles, 1}}, {}, StaticColor},
        {"pseudo colour", {}, {{&V::stippleTitles, 1}}, {}, PseudoColor},
        {"asked for on grey", {"*Stipple: on"}, {{&V::stippleTitles, 1}, {&V::stippleIcons, 1}}, {}, GrayScale},
        {"asked off on colour", {"*stippleTitles: off"}, {{&V::stippleTitles, 0}}, {}, TrueColor},
    });
}

// A parsed geometry sets whichever sizes it names and leaves the other at 50. A rejected geometry
// such as "64x", or zero sizes, leaves both at 50. IconBitmapSize sets both sizes but loses to a
// valid geometry. The single-dimension rows refuse a negative value and keep the dimension that
// was given.
TEST_F(WmResources, IconImageMaximumFromGeometryOrBitmapSize) {
    run_cases({
        {"width and height", {"*iconImageMaximum: 64x48"}, {{&V::iconImageMaxWidth, 64}, {&V::iconImageMaxHeight, 48}}},
        {"width only", {"*iconImageMaximum: 64"}, {{&V::iconImageMaxWidth, 64}, {&V::iconImageMaxHeight, 50}}},
        {"height only", {"*iconImageMaximum: x32"}, {{&V::iconImageMaxWidth, 50}, {&V::iconImageMaxHeight, 32}}},
        // The geometry parser refuses a size that ends after the x.
        {"width and a bare x", {"*iconImageMaximum: 64x"}, {{&V::iconImageMaxWidth, 50}, {&V::iconImageMaxHeight, 50}}},
        {"zero sizes", {"*iconImageMaximum: 0x0"}, {{&V::iconImageMaxWidth, 50}, {&V::iconImageMaxHeight, 50}}},
        {"geometry beats bitmap size",
         {"*iconImageMaximum: 20x10", "*IconBitmapSize: 33"},
         {{&V::iconImageMaxWidth, 20}, {&V::iconImageMaxHeight, 10}}},
        {"bitmap size class", {"*IconBitmapSize: 33"}, {{&V::iconImageMaxWidth, 33}, {&V::iconImageMaxHeight, 33}}},
        {"bitmap width only", {"*iconBitmapWidth: 40"}, {{&V::iconImageMaxWidth, 40}, {&V::iconImageMaxHeight, 50}}},
        {"negative bitmap height",
         {"*iconBitmapHeight: -2", "*iconBitmapWidth: 1"},
         {{&V::iconImageMaxWidth, 1}, {&V::iconImageMaxHeight, 50}}},
    });
}

// Two readings in one test: a font that loads is kept under its own name, and one that cannot be
// loaded falls back to the very pointer of the common font.
TEST_F(WmResources, IconFontGivenOrCommon) {
    ASSERT_NE(connect({"qorwm*iconFont: fixed"}), nullptr);
    ASSERT_EQ(wm_init_resources(), 1);
    ASSERT_NE(wm_resources.iconFont, nullptr);
    EXPECT_STREQ(wm_resources.iconFont->name, "fixed");

    ASSERT_NE(connect({"qorwm*iconFont: -no-such-font-*"}), nullptr);
    ASSERT_EQ(wm_init_resources(), 1);
    EXPECT_EQ(wm_resources.iconFont, wm_conn->common.font);
}

// With loadMwmResources on, the settings are read a second time under mwm and Mwm. An entry for
// either of those, 8 or 30, beats the matching qorwm or QORwm entry, 6 or 20. A field that the
// second reading finds nothing for, or only a bad value for ("sloppy", "perhaps"), keeps what the
// first reading gave.
TEST_F(WmResources, MwmResourcesReadSecondAndKeptForLaterLookups) {
    run_cases({
        {"mwm class wins",
         {"qorwm*loadMwmResources: on", "QORwm*moveThreshold: 6", "Mwm*moveThreshold: 8"},
         {{&V::loadMwmResources, 1}, {&V::moveThreshold, 8}}},
        {"mwm name wins",
         {"qorwm*loadMwmResources: on", "qorwm*keepOnScreen: 20", "mwm*keepOnScreen: 30"},
         {{&V::keepOnScreen, 30}}},
        // A setting given only for the window manager's own name survives
        // the second reading.
        {"own values kept",
         {"qorwm*loadMwmResources: on", "qorwm*keepOnScreen: 3", "qorwm*iconBoxTitle: Mine"},
         {{&V::keepOnScreen, 3}},
         {{&V::iconBoxTitle, "Mine"}}},
        {"fallback rows read under mwm",
         {"QORwm*loadMwmResources: on", "Mwm*frameBorderWidth: 2"},
         {{&V::resizeBorderWidth, 2}}},
        {"policy from mwm",
         {"QORwm*loadMwmResources: on", "mwm*keyboardFocusPolicy: pointer"},
         {{&V::keyboardFocusPolicy, WM_FOCUS_POINTER}, {&V::focusAutoRaise, 0}}},
        {"bad mwm value keeps the first",
         {"qorwm*loadMwmResources: on", "*keyboardFocusPolicy: pointer", "Mwm*keyboardFocusPolicy: sloppy",
          "mwm*hotKeys: perhaps"},
         {{&V::keyboardFocusPolicy, WM_FOCUS_POINTER}, {&V::hotKeys, 1}}},
    });
}

// After a reading with Mwm resources, the connection's name and class quarks and both wm_quarks
// entries are mwm and Mwm, and the icon font comes from the Mwm entry. With the switch off, Mwm
// entries are ignored: moveThreshold stays at the default 4 and the name stays qorwm.
TEST_F(WmResources, MwmNameAndClassBecomeTheConnections) {
    ASSERT_NE(connect({"qorwm*loadMwmResources: on", "QORwm*iconFont: 8x13", "Mwm*iconFont: fixed"}), nullptr);
    ASSERT_EQ(wm_init_resources(), 1);
    EXPECT_EQ(wm_conn->name_quark, XrmStringToQuark("mwm"));
    EXPECT_EQ(wm_conn->class_quark, XrmStringToQuark("Mwm"));
    EXPECT_EQ(wm_quarks[0], XrmStringToQuark("mwm"));
    EXPECT_EQ(wm_quarks[1], XrmStringToQuark("Mwm"));
    ASSERT_NE(wm_resources.iconFont, nullptr);
    EXPECT_STREQ(wm_resources.iconFont->name, "fixed");

    ASSERT_NE(connect({"qorwm*loadMwmResources: off", "Mwm*moveThreshold: 8"}), nullptr);
    ASSERT_EQ(wm_init_resources(), 1);
    EXPECT_EQ(wm_resources.moveThreshold, 4);
    EXPECT_EQ(wm_conn->name_quark, XrmStringToQuark("qorwm"));
    EXPECT_EQ(wm_quarks[0], XrmStringToQuark("qorwm"));
}

TEST_F(WmResources, ModifierFallsBackToMetaThenMod1) {
    // keys pairs a modifier map index with the keysyms placed on it; line is an optional resource
    // line, and mask is the modifier the reading should end with.
    struct Case {
        const char* what;
        std::vector<ModifierKey> keys;
        const char* line;
        long mask;
    };
    // Alt's modifier wins even when Meta sits on another one, and Meta on its own also counts as
    // alt. Words that name nothing fall back to that modifier. With neither Alt nor Meta mapped,
    // Mod1 is used, and a named word such as control beats everything.
    const std::vector<Case> cases = {
        {"alt by default", {{Mod3MapIndex, {XK_Alt_L}}, {Mod4MapIndex, {XK_Meta_L}}}, nullptr, Mod3Mask},
        {"alt on meta-only keyboard", {{Mod3MapIndex, {XK_Meta_L}}, {Mod3MapIndex, {XK_Meta_R}}}, nullptr, Mod3Mask},
        {"unknown words: alt default", {{Mod2MapIndex, {XK_Alt_R}}}, "qorwm*modifier: hyper", Mod2Mask},
        {"no alt, no meta: Mod1", {{Mod4MapIndex, {XK_Super_L}}}, nullptr, Mod1Mask},
        {"no alt, no meta, unknown words", {{Mod4MapIndex, {XK_Super_L}}}, "qorwm*modifier: hyper|fancy", Mod1Mask},
        {"named words win", {{Mod1MapIndex, {XK_Alt_L}}}, "qorwm*modifier: control", ControlMask},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<const char*> lines;
        if (c.line) lines.push_back(c.line);
        ASSERT_NE(connect(lines), nullptr);
        // The layout is set after connecting and before reading, so the reading consults these
        // mappings and not the server's own.
        ASSERT_TRUE(WmTestDisplay::lay_out_modifiers(wm_conn, c.keys));
        ASSERT_EQ(wm_init_resources(), 1);
        EXPECT_EQ(wm_resources.modifier, c.mask);
    }
}

TEST_F(WmResources, CommonResourcesUnreadableFailsTheReading) {
    ASSERT_NE(connect({}), nullptr);
    // With no name quark the reading returns 0.
    wm_conn->name_quark = NULLQUARK;  // the common reader refuses a connection without a name
    EXPECT_EQ(wm_init_resources(), 0);

    // With no connection the reading also fails; wm_conn is then put back so the fixture's
    // disconnect still finds the connection and frees it.
    MLConnection* conn = wm_conn;
    wm_conn = nullptr;
    EXPECT_EQ(wm_init_resources(), 0);
    wm_conn = conn;
}

TEST_F(WmResources, AtomsInternedInTableOrder) {
    ASSERT_NE(connect({}), nullptr);
    Display* dpy = wm_conn->display;
    ASSERT_EQ(wm_intern_atoms(), 1);
    // For each table index, the atom is set, and the server's name for it equals the table's name
    // at the same index, so the enum, the name table and the atom table line up.
    for (int i = 0; i < WM_ATOM_COUNT; ++i) {
        SCOPED_TRACE(wm_atom_names[i]);
        ASSERT_NE(wm_atoms[i], static_cast<Atom>(None));
        char* name = XGetAtomName(dpy, wm_atoms[i]);
        ASSERT_NE(name, nullptr);
        EXPECT_STREQ(name, wm_atom_names[i]);
        XFree(name);
    }
    EXPECT_STREQ(wm_atom_names[WM_ATOM_QOR_WM_QUIT], "_QOR_WM_QUIT");
    EXPECT_STREQ(wm_atom_names[WM_ATOM_WM_DELETE_WINDOW], "WM_DELETE_WINDOW");
    EXPECT_STREQ(wm_atom_names[WM_ATOM_SUN_DRAGDROP_INTEREST], "_SUN_DRAGDROP_INTEREST");
    // With only_if_exists set, XInternAtom returns the atom only if it has already been interned,
    // and it must be the same atom wm_intern_atoms stored.
    EXPECT_EQ(wm_atoms[WM_ATOM_WM_STATE], XInternAtom(dpy, "WM_STATE", True));
}

TEST_F(WmResources, AtomsNeedAConnection) {
    // Without a connection, interning returns 0 and every slot of the atom table stays None.
    wm_conn = nullptr;
    EXPECT_EQ(wm_intern_atoms(), 0);
    for (Atom atom : wm_atoms) EXPECT_EQ(atom, static_cast<Atom>(None));
}

}  // namespace
