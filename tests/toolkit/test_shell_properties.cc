// What a shell puts on its window for the window manager, read back by
// another client: names, class, command, size and window-manager hints,
// WM_PROTOCOLS and the Motif properties.
#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xutil.h>

#include <string>
#include <vector>

#include "tests/toolkit/shell_fixture.h"
#include "toolkit/object/object_private.h"
#include "toolkit/runtime/runtime.h"

namespace {

using namespace shelltest;
using namespace std::string_literals;

// Fixture helpers over ShellServer's read_back that turn a read-back property into a plain string
// or vector, so each assertion compares whole values.
class ShellProperties : public ShellServer {
protected:
    // Returns the marker "<absent>" when read_back finds no property, so absence compares like any
    // other text.
    std::string text_of(Window window, const char* name) {
        auto value = read_back(window, name);
        return value ? value->text : "<absent>";
    }
    // An absent property yields an empty vector, so here it compares equal to a property with no
    // items.
    std::vector<long> items_of(Window window, const char* name) {
        auto value = read_back(window, name);
        return value ? value->items : std::vector<long>{};
    }
    // Flattens the hints into the 18 words of WM_NORMAL_HINTS in the property's own order, from
    // flags through win_gravity, so the result can be compared word for word with items_of on that
    // property.
    static std::vector<long> size_words(const XSizeHints& h) {
        return {
            h.flags,        h.x,          h.y,           h.width,      h.height,       h.min_width,    h.min_height,
            h.max_width,    h.max_height, h.width_inc,   h.height_inc, h.min_aspect.x, h.min_aspect.y, h.max_aspect.x,
            h.max_aspect.y, h.base_width, h.base_height, h.win_gravity};
    }
    // Flattens the hints into the nine words of WM_HINTS; the XID fields are cast to long so the
    // vector's element type matches what items_of returns.
    static std::vector<long> wm_words(const XWMHints& h) {
        return {h.flags,
                h.input,
                h.initial_state,
                static_cast<long>(h.icon_pixmap),
                static_cast<long>(h.icon_window),
                h.icon_x,
                h.icon_y,
                static_cast<long>(h.icon_mask),
                static_cast<long>(h.window_group)};
    }
};

// Fields that are never set stay zero from value-initialisation, and those zeros must also
// round-trip, because all 18 size words and all nine WM_HINTS words are compared.
TEST_F(ShellProperties, NamesClassCommandAndHintsAreReadBackExactly) {
    MLShell* shell = managed();
    XSizeHints size{};
    // USPosition is set but PSize is not, so width and height are written as the zero they hold.
    size.flags = PMinSize | PMaxSize | PResizeInc | PBaseSize | PWinGravity | USPosition;
    size.x = 11;
    size.y = 12;
    size.min_width = 20;
    size.min_height = 21;
    size.max_width = 300;
    size.max_height = 301;
    size.width_inc = 3;
    size.height_inc = 4;
    size.base_width = 5;
    size.base_height = 6;
    size.win_gravity = SouthEastGravity;
    XWMHints hints{};
    hints.flags = InputHint | StateHint | WindowGroupHint;
    hints.input = True;
    hints.initial_state = IconicState;
    // The group is the shell's own window, which gives a real XID to round-trip.
    hints.window_group = shell->window;
    // The third argument holds a space, so WM_COMMAND must keep arguments apart by NUL rather than
    // by blanks.
    char arg0[] = "prog", arg1[] = "-x", arg2[] = "two words";
    char* argv[] = {arg0, arg1, arg2, nullptr};

    // With argc 3 and a vector given, the vector returned is the caller's own.
    EXPECT_EQ(MLShellSetProperties(shell, "inst", "Klass", "A title", "an icon", 3, argv, &size, &hints), argv);
    const Window w = shell->window;
    auto name = read_back(w, "WM_NAME");
    ASSERT_TRUE(name);
    EXPECT_EQ(name->type, XA_STRING);
    EXPECT_EQ(name->format, 8);
    EXPECT_EQ(name->text, "A title");
    auto icon = read_back(w, "WM_ICON_NAME");
    ASSERT_TRUE(icon);
    EXPECT_EQ(icon->type, XA_STRING);
    EXPECT_EQ(icon->text, "an icon");
    // WM_CLASS holds the instance and then the class, each ending in NUL; the s suffix keeps the
    // embedded NULs inside the std::string.
    EXPECT_EQ(text_of(w, "WM_CLASS"), "inst\0Klass\0"s);
    EXPECT_EQ(text_of(w, "WM_COMMAND"), "prog\0-x\0two words\0"s);
    EXPECT_EQ(items_of(w, "WM_NORMAL_HINTS"), size_words(size));
    EXPECT_EQ(items_of(w, "WM_HINTS"), wm_words(hints));
    // The shell keeps what it was given.
    EXPECT_EQ(size_words(shell->size_hints), size_words(size));
    EXPECT_EQ(wm_words(shell->wm_hints), wm_words(hints));
}

// With every string and hint null, argc -1 and no vector, the shell falls back to the registered
// arguments and returns that same vector.
TEST_F(ShellProperties, MissingNamesTakeTheApplicationsAndRegisteredArguments) {
    char arg0[] = "registered", arg1[] = "-arg";
    char* registered[] = {arg0, arg1, nullptr};
    app_register("objtest", 2, registered);
    MLShell* shell = managed();
    EXPECT_EQ(MLShellSetProperties(shell, nullptr, nullptr, nullptr, nullptr, -1, nullptr, nullptr, nullptr),
              registered);
    const Window w = shell->window;
    EXPECT_EQ(text_of(w, "WM_CLASS"), "objtest\0QORtest\0"s);  // the connection's name and class
    EXPECT_EQ(text_of(w, "WM_COMMAND"), "registered\0-arg\0"s);
    // No name, icon name or hints were given, so none of these four properties is written.
    EXPECT_EQ(text_of(w, "WM_NAME"), "<absent>");
    EXPECT_EQ(text_of(w, "WM_ICON_NAME"), "<absent>");
    EXPECT_EQ(text_of(w, "WM_NORMAL_HINTS"), "<absent>");
    EXPECT_EQ(text_of(w, "WM_HINTS"), "<absent>");

    // A count of zero with no vector names no command; without an
    // application class there is no class hint.
    MLShell* other = managed();
    // Clearing the connection's class quark removes the fallback class; an instance name on its
    // own then produces no WM_CLASS at all.
    conn->class_quark = NULLQUARK;
    EXPECT_EQ(MLShellSetProperties(other, "only-name", nullptr, "t", nullptr, 0, nullptr, nullptr, nullptr), nullptr);
    EXPECT_EQ(text_of(other->window, "WM_COMMAND"), "<absent>");
    EXPECT_EQ(text_of(other->window, "WM_CLASS"), "<absent>");
    EXPECT_EQ(text_of(other->window, "WM_NAME"), "t");
    // Clears the registration so later tests start with no registered arguments.
    app_register("objtest", 0, nullptr);
}

// The first pixmap is the icon and the second is its mask; the last case shows that a mask without
// an icon sets no mask flag.
TEST_F(ShellProperties, SizeAndWindowManagerHintsFromTheShellsOwnRecord) {
    struct Case {
        const char* what;
        Pixmap first, second;
        long expected_flags;
    } cases[] = {
        {"no icon", 0, 0, InputHint | StateHint},
        {"icon pixmap", 0x100, 0, InputHint | StateHint | IconPixmapHint},
        {"icon and mask", 0x100, 0x200, InputHint | StateHint | IconPixmapHint | IconMaskHint},
        {"mask without icon", 0, 0x200, InputHint | StateHint},
    };
    char arg0[] = "registered";
    char* registered[] = {arg0, nullptr};
    // A single registered argument, written to WM_COMMAND only in the cases where with_arguments
    // is true.
    app_register("objtest", 1, registered);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MLShell* shell = managed();
        // These hints are preset on the shell's record; MLShellSetSizeWM must write them
        // unchanged, and USPosition moves the shell to 40,50.
        shell->size_hints.flags = USPosition | PMinSize;
        shell->size_hints.x = 40;
        shell->size_hints.y = 50;
        shell->size_hints.min_width = 7;
        const Pixmap pixmaps[] = {c.first, c.second};
        // Tying the arguments flag to the presence of an icon exercises both outcomes for
        // WM_COMMAND across the four cases.
        const bool with_arguments = c.first != 0;
        EXPECT_EQ(MLShellSetSizeWM(shell, pixmaps, "n", "C", "title", with_arguments), shell);
        const Window w = shell->window;
        const std::vector<long> hints = items_of(w, "WM_HINTS");
        // Word indices follow wm_words: 0 flags, 1 input, 2 initial state, 3 icon pixmap, 7 icon
        // mask.
        ASSERT_EQ(hints.size(), 9u);
        EXPECT_EQ(hints[0], c.expected_flags);
        EXPECT_EQ(hints[1], True);
        EXPECT_EQ(hints[2], NormalState);
        EXPECT_EQ(hints[3], (c.expected_flags & IconPixmapHint) ? static_cast<long>(c.first) : 0);
        EXPECT_EQ(hints[7], (c.expected_flags & IconMaskHint) ? static_cast<long>(c.second) : 0);
        EXPECT_EQ(items_of(w, "WM_NORMAL_HINTS"), size_words(shell->size_hints));
        EXPECT_EQ(text_of(w, "WM_COMMAND"), with_arguments ? "registered\0"s : "<absent>");
        EXPECT_EQ(text_of(w, "WM_ICON_NAME"), "<absent>");
        EXPECT_EQ(text_of(w, "WM_NAME"), "title");
        EXPECT_EQ(shell->x, 40);
        EXPECT_EQ(shell->y, 50);
        // Checks the position in the server's window tree as well, not only in the shell's record.
        auto node = probe->window(w);
        ASSERT_TRUE(node);
        EXPECT_EQ(node->x, 40);
        EXPECT_EQ(node->y, 50);
    }
    app_register("objtest", 0, nullptr);
}

// WM_PROTOCOLS holds exactly WM_DELETE_WINDOW while the shell has a delete callback, and it is
// removed while the shell has none.
TEST_F(ShellProperties, ProtocolsFollowTheDeleteWindowCallback) {
    const Atom delete_window = probe->atom("WM_DELETE_WINDOW");
    MLShell* shell = managed();  // the default callback
    EXPECT_EQ(items_of(shell->window, "WM_PROTOCOLS"), std::vector<long>{static_cast<long>(delete_window)});
    auto protocols = read_back(shell->window, "WM_PROTOCOLS");
    ASSERT_TRUE(protocols);
    EXPECT_EQ(protocols->type, XA_ATOM);
    EXPECT_EQ(protocols->format, 32);

    // A null callback is consumed by MLSetShell and deletes WM_PROTOCOLS; any non-null callback
    // writes it again.
    MLArg none[] = {{MLArgCallback, 0}};
    MLSetShell(shell, none, 1);
    EXPECT_EQ(none[0].code, MLArgConsumed);
    EXPECT_FALSE(read_back(shell->window, "WM_PROTOCOLS"));
    MLArg again[] = {{MLArgCallback, reinterpret_cast<intptr_t>(&MLNoopCallback)}};
    MLSetShell(shell, again, 1);
    EXPECT_EQ(items_of(shell->window, "WM_PROTOCOLS"), std::vector<long>{static_cast<long>(delete_window)});

    // Created without one: no protocols at all.
    MLShell* silent = managed({{MLArgCallback, 0}});
    EXPECT_FALSE(read_back(silent->window, "WM_PROTOCOLS"));
}

// Before the shell has a window, MLShellSetModal only updates motif_hints; managing the shell
// afterwards does not write _MOTIF_WM_HINTS.
TEST_F(ShellProperties, ModalModeRewritesTheMotifHintsOnlyWhenItChanges) {
    MLShell* shell = create();
    MLShellSetModal(shell, MLMotifSystemModal);  // no window yet: kept only
    EXPECT_EQ(shell->motif_hints.flags, MLMotifInputModeValid);
    EXPECT_EQ(shell->motif_hints.input_mode, MLMotifSystemModal);
    _MLManageObject(shell, 0);
    EXPECT_FALSE(read_back(shell->window, "_MOTIF_WM_HINTS"));

    // Sets a second valid flag directly on the record, so the next write must carry the whole
    // record and not only the input mode.
    shell->motif_hints.flags |= MLMotifFunctionsValid;
    shell->motif_hints.functions = 0x3f;
    MLShellSetModal(shell, MLMotifFullApplicationModal);
    // The words are flags, functions, decorations and input mode; flags 5 joins the two valid
    // bits, and full application modal is written as 3.
    EXPECT_EQ(items_of(shell->window, "_MOTIF_WM_HINTS"), (std::vector<long>{5, 0x3f, 0, 3}));

    // The same mode again writes nothing: a deleted property stays deleted.
    XDeleteProperty(peer.get(), shell->window, probe->atom("_MOTIF_WM_HINTS"));
    XSync(peer.get(), False);
    MLShellSetModal(shell, MLMotifFullApplicationModal);
    EXPECT_FALSE(read_back(shell->window, "_MOTIF_WM_HINTS"));
    // A different mode writes again, with modeless as 0 in the last word.
    MLShellSetModal(shell, MLMotifModeless);
    EXPECT_EQ(items_of(shell->window, "_MOTIF_WM_HINTS"), (std::vector<long>{5, 0x3f, 0, 0}));
}

TEST_F(ShellProperties, MotifPropertiesAreKeptAndWritten) {
    MLShell* shell = managed();
    const MLMotifWmHints hints{MLMotifDecorationsValid, 0, 0x75, 0};
    // The message atoms are interned by the probe and read back as 32-bit items in the same order.
    const Atom messages[] = {probe->atom("_QOR_MESSAGE_A"), probe->atom("_QOR_MESSAGE_B")};
    MLShellSetMotifProperties(shell, &hints, "Item f.nop", messages, 2);
    const Window w = shell->window;
    EXPECT_EQ(items_of(w, "_MOTIF_WM_HINTS"), (std::vector<long>{2, 0, 0x75, 0}));
    EXPECT_EQ(shell->motif_hints.decorations, 0x75);
    EXPECT_EQ(text_of(w, "_MOTIF_WM_MENU"), "Item f.nop");
    EXPECT_EQ(items_of(w, "_MOTIF_WM_MESSAGES"),
              (std::vector<long>{static_cast<long>(messages[0]), static_cast<long>(messages[1])}));

    // Null parts leave what is there.
    MLShellSetMotifProperties(shell, nullptr, nullptr, nullptr, 0);
    EXPECT_EQ(items_of(w, "_MOTIF_WM_HINTS"), (std::vector<long>{2, 0, 0x75, 0}));
    EXPECT_EQ(text_of(w, "_MOTIF_WM_MENU"), "Item f.nop");
    EXPECT_EQ(items_of(w, "_MOTIF_WM_MESSAGES").size(), 2u);
}

}  // namespace
