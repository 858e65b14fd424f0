// Per-client settings read from a real display's resource database under
// the client's instance and class names, for plain, transient, grouped and
// shaped clients.
// gtest before Xlib: Xlib defines None and Bool as macros.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xresource.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "tests/wm/wm_display_fixture.h"
#include "toolkit/display/connection.h"
#include "wm/frame/frame.h"
#include "wm/resources/resources.h"
#include "wm/lifecycle/wm.h"

namespace {

using LongField = long WmClientResources::*;
using TextField = const char* WmClientResources::*;
using R = WmClientResources;

// The name and kind of client handed to wm_read_client_resources; the flags are 0 or 1, and the
// defaults describe an unshaped xterm of class XTerm that is neither transient nor in a group.
struct Client {
    const char* instance = "xterm";
    const char* class_name = "XTerm";
    int transient = 0;
    int group_member = 0;
    int shaped = 0;
};

// One row of a table test. Only the fields listed in numbers and texts are checked, and
// disable_close and focus_auto_raise are the global settings in force while the row is read. Rows
// are brace-initialized by position, so {"disableClose", {}, {}, {}, {...}, 1} leaves the database
// and client at their defaults and sets disable_close to 1.
struct ClientCase {
    const char* what;
    std::vector<const char*> lines;  // resource lines of the database
    Client client;
    std::vector<std::pair<LongField, long>> numbers;
    std::vector<std::pair<TextField, const char*>> texts = {};  // null: not given
    long disable_close = 0;
    long focus_auto_raise = 0;
};

class FrameClientResources : public WmConnectionTest {
protected:
    // Runs every row in turn within one test, each on a connection made from that row's own
    // database lines, so no row sees another's settings. An ASSERT failure returns from this
    // helper and skips the rows after it.
    void run_cases(const std::vector<ClientCase>& cases) {
        for (const ClientCase& c : cases) {
            SCOPED_TRACE(c.what);
            ASSERT_NE(connect(c.lines), nullptr);
            // Resetting the globals for each row keeps one row's disableClose or focusAutoRaise
            // from carrying over into the next.
            wm_resources = {};
            wm_resources.disableClose = c.disable_close;
            wm_resources.focusAutoRaise = c.focus_auto_raise;
            WmClientResources got;
            // With this fill, a long field that the read leaves unwritten cannot match any
            // expected number, and a text field cannot read as null, so a field the reader skips
            // shows up as a failure.
            std::memset(&got, 0x5a, sizeof got);  // every field must be written
            wm_read_client_resources(c.client.instance, c.client.class_name, c.client.transient, c.client.group_member,
                                     c.client.shaped, &got);
            // Each expected value is reached through a pointer to member, so one loop checks any
            // mix of long fields.
            for (const auto& [field, value] : c.numbers) EXPECT_EQ(got.*field, value);
            for (const auto& [field, text] : c.texts) {
                if (text)
                    EXPECT_STREQ(got.*field, text);
                else
                    EXPECT_EQ(got.*field, nullptr);
            }
        }
    }
};

// Every text field not given, every number at its default.
const std::vector<std::pair<TextField, const char*>> no_texts = {
    {&R::clientFunctions, nullptr},   {&R::clientDecoration, nullptr}, {&R::decorations, nullptr},
    {&R::maximumClientSize, nullptr}, {&R::clientSizeHints, nullptr},  {&R::windowMenu, nullptr},
};
// The long fields that a plain named client gets from an empty database with the globals off. A
// shaped client keeps these same titlebar and borderWidth values even when rows give others.
const std::vector<std::pair<LongField, long>> default_numbers = {
    {&R::groupIconify, 0},    {&R::groupColormap, 0},   {&R::hideIcon, 0},       {&R::titlebar, 1},
    {&R::borderWidth, -9999}, {&R::clientAutoPlace, 1}, {&R::focusAutoRaise, 0},
};

// The kind of client and the globals change the defaults: a transient or a group member hides its
// icon, a transient loses minimize and maximize, and disableClose appends -close after whatever
// the kind gives. A Boolean row that does not parse leaves the kind's default, so a group member
// keeps hideIcon at 1 rather than 0.
TEST_F(FrameClientResources, DefaultsDependOnTheKindOfClientAndGlobalSettings) {
    run_cases({
        {"plain client", {}, {}, default_numbers, no_texts},
        {"transient",
         {},
         {.transient = 1},
         {{&R::hideIcon, 1}},
         {{&R::clientFunctions, "-minimize -maximize"}, {&R::clientDecoration, nullptr}}},
        {"group member", {}, {.group_member = 1}, {{&R::hideIcon, 1}}, {{&R::clientFunctions, nullptr}}},
        {"disableClose", {}, {}, {}, {{&R::clientFunctions, "-close"}}, 1},
        {"transient with disableClose",
         {},
         {.transient = 1},
         {},
         {{&R::clientFunctions, "-minimize -maximize -close"}},
         1},
        {"global focusAutoRaise on", {}, {}, {{&R::focusAutoRaise, 1}}, {}, 0, 1},
        {"a bad Boolean keeps the default",
         {"qorwm*groupIconify: maybe", "qorwm*hideIcon: sometimes"},
         {.group_member = 1},
         {{&R::groupIconify, 0}, {&R::hideIcon, 1}}},
    });
}

// Instance rows use the lower-case names under qorwm, and class rows the capitalized ones under
// QORwm. The single class row GroupFunctions sets both groupIconify and groupColormap. Rows for
// another client, or rows not under the qorwm prefix, do not apply, and where the instance and the
// class both give a row the instance's value, 4 here, is the one read.
TEST_F(FrameClientResources, EveryRowIsReadUnderInstanceAndClass) {
    run_cases({
        {"by instance",
         {"qorwm.xterm.groupIconify: on", "qorwm.xterm.groupColormap: true", "qorwm.xterm.hideIcon: yes",
          "qorwm.xterm.clientFunctions: -close", "qorwm.xterm.clientDecoration: -title", "qorwm.xterm.titlebar: off",
          "qorwm.xterm.borderWidth: 3", "qorwm.xterm.decorations: title", "qorwm.xterm.maximumClientSize: 300x200",
          "qorwm.xterm.clientAutoPlace: off", "qorwm.xterm.clientSizeHints: -pposition",
          "qorwm.xterm.windowMenu: TermMenu", "qorwm.xterm.focusAutoRaise: on"},
         {},
         {{&R::groupIconify, 1},
          {&R::groupColormap, 1},
          {&R::hideIcon, 1},
          {&R::titlebar, 0},
          {&R::borderWidth, 3},
          {&R::clientAutoPlace, 0},
          {&R::focusAutoRaise, 1}},
         {{&R::clientFunctions, "-close"},
          {&R::clientDecoration, "-title"},
          {&R::decorations, "title"},
          {&R::maximumClientSize, "300x200"},
          {&R::clientSizeHints, "-pposition"},
          {&R::windowMenu, "TermMenu"}}},
        {"by class",
         {"QORwm.XTerm.GroupFunctions: on", "QORwm.XTerm.HideIcon: on", "QORwm.XTerm.ClientFunctions: move",
          "QORwm.XTerm.ClientDecoration: border", "QORwm.XTerm.Titlebar: off", "QORwm.XTerm.BorderWidth: -1",
          "QORwm.XTerm.Decorations: menu", "QORwm.XTerm.MaximumClientSize: 10x10", "QORwm.XTerm.ClientAutoPlace: off",
          "QORwm.XTerm.ClientSizeHints: ussize", "QORwm.XTerm.WindowMenu: M", "QORwm.XTerm.FocusAutoRaise: on"},
         {},
         {{&R::groupIconify, 1},
          {&R::groupColormap, 1},
          {&R::hideIcon, 1},
          {&R::titlebar, 0},
          {&R::borderWidth, -1},
          {&R::clientAutoPlace, 0},
          {&R::focusAutoRaise, 1}},
         {{&R::clientFunctions, "move"},
          {&R::clientDecoration, "border"},
          {&R::decorations, "menu"},
          {&R::maximumClientSize, "10x10"},
          {&R::clientSizeHints, "ussize"},
          {&R::windowMenu, "M"}}},
        {"another client's settings do not apply",
         {"qorwm.xclock.borderWidth: 3", "QORwm.XClock.Titlebar: off", "xterm.windowMenu: M"},
         {},
         default_numbers,
         no_texts},
        {"the instance wins over the class",
         {"qorwm.xterm.borderWidth: 4", "qorwm.XTerm.borderWidth: 5"},
         {},
         {{&R::borderWidth, 4}}},
    });
}

// A transient takes its function and decoration strings from the transient rows instead of the
// client rows. When it has no transient rows it does not fall back to the client rows but gets its
// kind's default: -minimize -maximize and no decoration.
TEST_F(FrameClientResources, TransientsReadTheirOwnFunctionAndDecorationRows) {
    const std::vector<const char*> lines = {
        "qorwm*clientFunctions: -move",
        "qorwm*clientDecoration: border",
        "qorwm*transientFunctions: -resize",
        "qorwm*transientDecoration: title",
    };
    const std::vector<const char*> class_lines = {
        "QORwm*ClientFunctions: -move",
        "QORwm*ClientDecoration: border",
        "QORwm*TransientFunctions: -resize",
        "QORwm*TransientDecoration: title",
    };
    run_cases({
        {"plain client", lines, {}, {}, {{&R::clientFunctions, "-move"}, {&R::clientDecoration, "border"}}},
        {"transient", lines, {.transient = 1}, {}, {{&R::clientFunctions, "-resize"}, {&R::clientDecoration, "title"}}},
        {"transient by class",
         class_lines,
         {.transient = 1},
         {},
         {{&R::clientFunctions, "-resize"}, {&R::clientDecoration, "title"}}},
        {"transient without its own rows",
         {"qorwm*clientFunctions: -move", "qorwm*clientDecoration: border"},
         {.transient = 1},
         {},
         {{&R::clientFunctions, "-minimize -maximize"}, {&R::clientDecoration, nullptr}}},
    });
}

// A client with no WM_CLASS and one with empty names both read the rows under unknown and Unknown,
// while a named client does not.
TEST_F(FrameClientResources, ClientsWithoutNamesAreUnknown) {
    const std::vector<const char*> lines = {"qorwm.unknown.windowMenu: Nameless", "QORwm.Unknown.ClientAutoPlace: off"};
    run_cases({
        {"no WM_CLASS",
         lines,
         {.instance = nullptr, .class_name = nullptr},
         {{&R::clientAutoPlace, 0}},
         {{&R::windowMenu, "Nameless"}}},
        {"empty names",
         lines,
         {.instance = "", .class_name = ""},
         {{&R::clientAutoPlace, 0}},
         {{&R::windowMenu, "Nameless"}}},
        {"named client", lines, {}, {{&R::clientAutoPlace, 1}}, {{&R::windowMenu, nullptr}}},
    });
}

// For a shaped client the titlebar and borderWidth rows are not read, so it keeps 1 and -9999,
// while rows such as decorations and groupIconify still apply.
TEST_F(FrameClientResources, ShapedClientsSkipTitlebarAndBorderWidth) {
    const std::vector<const char*> lines = {"qorwm*titlebar: off", "qorwm*borderWidth: 4", "qorwm*decorations: border",
                                            "qorwm*groupIconify: on"};
    run_cases({
        {"shaped",
         lines,
         {.shaped = 1},
         {{&R::titlebar, 1}, {&R::borderWidth, -9999}, {&R::groupIconify, 1}},
         {{&R::decorations, "border"}}},
        {"not shaped",
         lines,
         {},
         {{&R::titlebar, 0}, {&R::borderWidth, 4}, {&R::groupIconify, 1}},
         {{&R::decorations, "border"}}},
    });
}

}  // namespace
