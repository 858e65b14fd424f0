// WM_COLORMAP_WINDOWS: the list a frame keeps (with the client window added
// when missing), the registrations and their release, the Recolor function
// bit, and the step to the next window with another colormap.
#include "tests/wm/test_frame_props_b.h"

#include <algorithm>
#include <cstdio>

#include "toolkit/runtime/runtime.h"
#include "wm/colormap/colormap.h"
#include "wm/screen/screen.h"

namespace {

using frame_props::FramePropsB;

// A record entered by hand, as the colormap module would have made it.
CmapWin* add_record(Window window, Colormap colormap) {
    // The record starts with a reference count of 1 and is entered in wm_cmw_table under its
    // window, as registration would do.
    auto* record = static_cast<CmapWin*>(MemCalloc(sizeof(CmapWin)));
    *record = CmapWin{window, colormap, 1};
    MLAddHashTable(&wm_cmw_table, window, record, WmHashTypeCmapWin);
    return record;
}

// Every record of these windows goes, as when the windows are destroyed.
void drop_records(const Window* windows, int count) {
    // Unregistering is repeated until it returns zero, so a record registered several times is
    // removed entirely.
    for (int i = 0; i < count; ++i)
        while (wm_colormap_unregister_window(windows[i], 0, 1)) {
        }
}

class ColormapWindows : public FramePropsB {
protected:
    void SetUp() override {
        FramePropsB::SetUp();
        if (HasFatalFailure()) return;
        // Every slot first gets a fresh window; slot 0 is then replaced by the frame's client and
        // slot 3 by the root.
        for (Window& window : windows) window = make_window(0, 0);
        windows[0] = frame->client;
        windows[3] = screen->root;
    }

    void TearDown() override {
        // Only the first three are dropped, since the root is never registered.
        drop_records(windows, 3);
        FramePropsB::TearDown();
    }

    // Makes windows the window manager's own (in the connection's window
    // table), which the colormap module refuses to track.
    void own(const std::vector<Window>& list, bool on) {
        for (Window window : list) {
            if (on)
                MLAddHashTable(&wm_conn->window_table, window, frame, MLHashTypeObject);
            else
                MLRemoveHashTable(wm_conn->window_table, window);
        }
    }

    // Windows by number: 0 the client, 1 and 2 other windows, 3 the root.
    std::vector<Window> named(const std::vector<int>& numbers) {
        std::vector<Window> out;
        // A negative number becomes None, which stands for an empty slot in the list.
        for (int n : numbers) out.push_back(n < 0 ? None : windows[n]);
        return out;
    }

    void list_windows(const std::vector<int>& numbers) {
        std::vector<Window> list = named(numbers);
        // This writes the client's WM_COLORMAP_WINDOWS property, which the frame then reads.
        XSetWMColormapWindows(display, frame->client, list.data(), static_cast<int>(list.size()));
    }

    std::vector<Window> frame_list() {
        if (!frame->colormap_windows) return {};
        // The copy is taken over colormap_window_count entries of the frame's own array.
        return {frame->colormap_windows, frame->colormap_windows + frame->colormap_window_count};
    }

    Window windows[4] = {};
};

struct ListCase {
    const char* name;
    std::vector<int> listed;
    std::vector<int> refused;
    std::vector<int> kept;  // -1: a slot left empty
    std::vector<int> registered;
    std::string messages;  // "%x" stands for the refused window
};

TEST_F(ColormapWindows, ListsKeepTheClientAndRegisterEveryWindow) {
    // In the refused and root cases the window is still offered but its slot is kept as None. The
    // root is never registered, which is why it is missing from that case's registered list.
    const ListCase cases[] = {
        {"the client is added at the end when missing", {1, 2}, {}, {1, 2, 0}, {1, 2, 0}, ""},
        {"a client already listed is not added again", {2, 0, 1}, {}, {2, 0, 1}, {2, 0, 1}, ""},
        {"a window that cannot be registered leaves its slot empty",
         {1, 2},
         {2},
         {1, -1, 0},
         {1, 2, 0},
         "wm:  unable to register colormap window %x\n"},
        {"the root is never registered",
         {3, 1},
         {},
         {-1, 1, 0},
         {1, 0},
         "wm:  unable to register colormap window %x\n"},
    };
    for (const ListCase& c : cases) {
        SCOPED_TRACE(c.name);
        frame = new_frame();
        // Each case uses a fresh frame and client, so records left by the previous case are
        // dropped first and slot 0 is pointed at the new client.
        drop_records(windows, 3);
        windows[0] = frame->client;
        const std::vector<Window> refused = named(c.refused);
        // The refused windows are owned only while the list is read, so registration turns them
        // down without leaving them owned for later cases.
        own(refused, true);
        list_windows(c.listed);
        // stderr is captured so the exact refusal messages, or their absence, can be compared.
        testing::internal::CaptureStderr();
        wm_frame_read_colormap_windows(frame);
        std::string printed = testing::internal::GetCapturedStderr();
        own(refused, false);
        EXPECT_EQ(frame_list(), named(c.kept));
        EXPECT_EQ(frame->colormap_index, 0);
        EXPECT_TRUE(frame->functions & WM_FUNC_RECOLOR);
        for (int n = 0; n < 4; ++n) {
            // Every listed window is offered; a refused one is left untracked.
            const bool expected = std::find(c.registered.begin(), c.registered.end(), n) != c.registered.end() &&
                                  std::find(c.refused.begin(), c.refused.end(), n) == c.refused.end();
            const CmapWin* record = wm_cmap_lookup(windows[n]);
            EXPECT_EQ(record != nullptr, expected) << "window " << n;
            // Listed windows are tracked with their colormap as it is now.
            if (record) {
                EXPECT_EQ(record->colormap, DefaultColormap(display, DefaultScreen(display)));
            }
        }
        std::string messages = c.messages;
        if (auto at = messages.find("%x"); at != std::string::npos) {
            char hex[32];
            // The root case lists no refused window, so the root is the one named in its message.
            std::snprintf(hex, sizeof hex, "0x%lx", c.refused.empty() ? windows[3] : named(c.refused)[0]);
            messages.replace(at, 2, hex);
        }
        EXPECT_EQ(printed, messages);
    }
}

TEST_F(ColormapWindows, ReadingAgainReleasesTheOldListAndFollowsItsPresence) {
    // A preset function bit shows that reading adds Recolor without clearing other bits.
    frame->functions = WM_FUNC_MOVE;
    list_windows({1});
    wm_frame_read_colormap_windows(frame);
    ASSERT_EQ(frame_list(), named({1, 0}));
    EXPECT_EQ(frame->functions, static_cast<unsigned long>(WM_FUNC_MOVE | WM_FUNC_RECOLOR));

    ASSERT_NE(wm_cmap_lookup(windows[1]), nullptr);
    // A nonzero index shows that reading a new list resets it to 0.
    frame->colormap_index = 2;
    list_windows({2});
    wm_frame_read_colormap_windows(frame);
    EXPECT_EQ(wm_cmap_lookup(windows[1]), nullptr);
    ASSERT_NE(wm_cmap_lookup(windows[2]), nullptr);
    ASSERT_NE(wm_cmap_lookup(windows[0]), nullptr);
    // The client appears in both lists. Its old registration is released before the new one is
    // made, so the count stays at 1 rather than 2.
    EXPECT_EQ(wm_cmap_lookup(windows[0])->reference_count, 1);  // released once, registered once
    EXPECT_EQ(frame_list(), named({2, 0}));
    EXPECT_EQ(frame->colormap_index, 0);

    // Deleting the property and reading again releases every record, clears the kept list and
    // takes the Recolor bit away.
    XDeleteProperty(display, frame->client, wm_atoms[WM_ATOM_WM_COLORMAP_WINDOWS]);
    wm_frame_read_colormap_windows(frame);
    EXPECT_EQ(wm_cmap_lookup(windows[2]), nullptr);
    EXPECT_EQ(wm_cmap_lookup(windows[0]), nullptr);
    EXPECT_TRUE(frame_list().empty());
    EXPECT_EQ(frame->functions, static_cast<unsigned long>(WM_FUNC_MOVE));
    // Every registration was released: nothing is left in the table.
    EXPECT_EQ(wm_cmw_table->entry_count, 0u);
}

TEST_F(ColormapWindows, AWindowMenuIsNotRebuiltWhenTheListComesOrGoes) {
    // Any non-null pointer will do here, because the menu is never dereferenced.
    MLMenu* menu = reinterpret_cast<MLMenu*>(&windows);  // only its presence is looked at
    frame->menu = menu;
    // A message is expected only when the list's presence changes: its first appearance and its
    // deletion print one, while a changed list or a second deletion print nothing.
    const struct {
        std::vector<int> listed;  // empty: the property is deleted
        const char* printed;
    } steps[] = {
        {{1}, "wm:  unable to rebuild menu\n"},
        {{2}, ""},
        {{}, "wm:  unable to rebuild menu\n"},
        {{}, ""},
    };
    for (const auto& step : steps) {
        if (step.listed.empty())
            XDeleteProperty(display, frame->client, wm_atoms[WM_ATOM_WM_COLORMAP_WINDOWS]);
        else
            list_windows(step.listed);
        testing::internal::CaptureStderr();
        wm_frame_read_colormap_windows(frame);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), step.printed);
    }
    frame->menu = nullptr;
}

TEST_F(ColormapWindows, MonochromeScreensAndInternalFramesKeepNoList) {
    list_windows({1});
    WmFrame* internal = new_frame();
    // An internal frame keeps no list even when its client sets the property.
    internal->frame_flags = WM_FRAME_INTERNAL;
    XSetWMColormapWindows(display, internal->client, &windows[1], 1);
    wm_frame_read_colormap_windows(internal);
    EXPECT_EQ(internal->colormap_windows, nullptr);

    // On a monochrome screen no list is kept, Recolor is not set and nothing is registered.
    // Stepping returns null even though the client has a record.
    screen->monochrome = 1;
    wm_frame_read_colormap_windows(frame);
    EXPECT_TRUE(frame_list().empty());
    EXPECT_FALSE(frame->functions & WM_FUNC_RECOLOR);
    EXPECT_EQ(wm_cmap_lookup(windows[1]), nullptr);
    add_record(frame->client, 5);
    EXPECT_EQ(wm_frame_next_colormap_window(frame), nullptr);
    screen->monochrome = 0;
}

struct StepCase {
    const char* name;
    std::vector<int> listed;  // -1: an empty slot
    // A zero colormap means that window gets no record.
    Colormap colormaps[3];    // of the client, window 1 and window 2; 0: no record
    int index_before;
    int found;  // window number, -1: none
    int index_after;
};

TEST_F(ColormapWindows, NextWindowIsTheFirstWithAnotherColormapAroundTheList) {
    // By these expectations, index 0 stands for the client and index i for list entry i-1, and
    // stepping moves forward and wraps past the end. In the second case, index 1 is window 1
    // (colormap 10). Index 2 is window 2, also 10, so it is passed over. Index 3 is the client
    // (20), so the client is found at index 3.
    const StepCase cases[] = {
        {"from the client to the first listed window", {1, 2, 0}, {20, 10, 10}, 0, 1, 1},
        {"a window with the same colormap is passed over", {1, 2, 0}, {20, 10, 10}, 1, 0, 3},
        {"the search goes round to the start of the list", {1, 2, 0}, {20, 10, 10}, 3, 1, 1},
        {"the client itself from the last entry", {1, 2}, {20, 10, 10}, 2, 0, 0},
        {"all alike: the current window stays", {1, 2, 0}, {10, 10, 10}, 2, 2, 2},
        {"all alike from the client: the client", {1, 2, 0}, {10, 10, 10}, 0, 0, 0},
        {"a current window without a record steps to one with a colormap", {1, 2}, {0, 10, 10}, 0, 1, 1},
        {"empty slots and windows without records are passed over", {-1, 1, 2}, {10, 0, 30}, 0, 2, 3},
        {"no list: the client window", {}, {10, 0, 0}, 0, 0, 0},
        {"no records at all", {1, 2}, {0, 0, 0}, 0, -1, 0},
        {"an index past the list counts as the client", {1}, {10, 20, 0}, 7, 1, 1},
    };
    for (const StepCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Records are dropped before the new frame is made, because the previous client's record
        // would otherwise linger.
        drop_records(windows, 3);  // the last case's, its client included
        frame = new_frame();
        windows[0] = frame->client;
        for (int n = 0; n < 3; ++n)
            if (c.colormaps[n]) add_record(windows[n], c.colormaps[n]);
        std::vector<Window> list = named(c.listed);
        if (!list.empty()) {
            // The list is installed by hand, so empty slots and stale indexes can be set directly
            // without reading a property.
            frame->colormap_windows = static_cast<Window*>(std::malloc(list.size() * sizeof(Window)));
            std::copy(list.begin(), list.end(), frame->colormap_windows);
            frame->colormap_window_count = static_cast<int16_t>(list.size());
        }
        frame->colormap_index = static_cast<int16_t>(c.index_before);
        // The title appears in the message printed when no window has a record.
        frame->title = "xcalc";
        testing::internal::CaptureStderr();
        auto* record = static_cast<CmapWin*>(wm_frame_next_colormap_window(frame));
        std::string printed = testing::internal::GetCapturedStderr();
        if (c.found < 0) {
            EXPECT_EQ(record, nullptr);
            char expected[128];
            // When nothing is found, the message names the client window and its title, and the
            // index is expected to stay at 0.
            std::snprintf(expected, sizeof expected, "wm:  cmapwin for client 0x%lx \"xcalc\" missing\n",
                          frame->client);
            EXPECT_EQ(printed, expected);
        } else {
            ASSERT_NE(record, nullptr);
            EXPECT_EQ(record->window, windows[c.found]);
            EXPECT_EQ(printed, "");
        }
        EXPECT_EQ(frame->colormap_index, c.index_after);
    }
}

}  // namespace
