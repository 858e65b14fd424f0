// A private X server for the window manager's resource tests: toolkit
// connections with chosen resource lines, and keyboard maps laid out per case.
#pragma once

// gtest before Xlib: Xlib defines None and Bool as macros.
#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <cstdlib>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/xvfb.h"
#include "toolkit/display/connection.h"
#include "toolkit/display/keyboard.h"
#include "toolkit/events/events.h"
#include "wm/lifecycle/wm.h"

// One key of a laid-out keyboard: the modifier that holds it and its keysym
// row, unshifted first.
struct ModifierKey {
    int modifier;  // ShiftMapIndex .. Mod5MapIndex
    std::vector<KeySym> row;
};

class WmTestDisplay {
public:
    WmTestDisplay() {
        // Only the lines a test gives may reach the database.
        unsetenv("XENVIRONMENT");
        unsetenv("XAPPLRESDIR");
        try {
            server_ = std::make_unique<qortest::Xvfb>();
        } catch (const std::exception& e) {
            error_ = e.what();
        }
    }

    bool ok() const { return server_ != nullptr; }
    const std::string& error() const { return error_; }

    // A connection named as the window manager names its own; lines is a
    // null-terminated array or null.
    MLConnection* connect(const char* const* lines) const {
        return MLCreateConnection(server_->display_name().c_str(), nullptr, "qorwm", "QORwm", lines);
    }

    // Puts each key on a keycode of its own at the top of the range, makes
    // them the only keys of the modifier map and reloads the connection's maps.
    static bool lay_out_modifiers(MLConnection* conn, const std::vector<ModifierKey>& keys) {
        Display* dpy = conn->display;
        int min_keycode = 0, max_keycode = 0;
        XDisplayKeycodes(dpy, &min_keycode, &max_keycode);
        XModifierKeymap* map = XNewModifiermap(0);
        int keycode = max_keycode;
        for (const ModifierKey& key : keys) {
            KeySym row[4] = {NoSymbol, NoSymbol, NoSymbol, NoSymbol};
            for (size_t i = 0; i < key.row.size() && i < 4; ++i) row[i] = key.row[i];
            XChangeKeyboardMapping(dpy, keycode, 4, row, 1);
            map = XInsertModifiermapEntry(map, static_cast<KeyCode>(keycode), key.modifier);
            --keycode;
        }
        bool done = XSetModifierMapping(dpy, map) == MappingSuccess;
        XFreeModifiermap(map);
        XSync(dpy, False);
        MLRefreshKeyboardMapping(conn, nullptr);
        return done;
    }

private:
    std::unique_ptr<qortest::Xvfb> server_;
    std::string error_;
};

// One private server for the tests of a suite.
class WmDisplayTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { display_ = new WmTestDisplay(); }
    static void TearDownTestSuite() {
        delete display_;
        display_ = nullptr;
    }
    void SetUp() override { ASSERT_TRUE(display_->ok()) << display_->error(); }

    static inline WmTestDisplay* display_ = nullptr;
};

// A fixture whose connection is the window manager's own (wm_conn, with its
// quarks filled as start-up fills them), made afresh from resource lines.
class WmConnectionTest : public WmDisplayTest {
protected:
    void TearDown() override { disconnect(); }
    MLConnection* connect(std::vector<const char*> lines) {
        disconnect();
        lines.push_back(nullptr);
        wm_conn = display_->connect(lines.data());
        if (wm_conn) wm_fill_quarks();
        return wm_conn;
    }
    virtual void disconnect() {
        if (wm_conn) MLDestroyConnection(wm_conn);
        wm_conn = nullptr;
    }
};
