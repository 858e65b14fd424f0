// A store of its own for each test, rc text read from memory with what the
// reader writes to standard error, and the store shown as text lines.
#pragma once

#include <X11/Xlib.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>

#include "launcher/menus.h"
#include "launcher/parse.h"
#include "launcher/screens.h"
#include "tests/support/capture.h"
#include "wm/launcher/lmenu.h"

namespace launcher_test {

using qortest::StderrCapture;

class StoreTest : public testing::Test {
protected:
    void SetUp() override { LaunchScr = Scr = static_cast<LaunchScreen*>(std::calloc(1, sizeof(LaunchScreen))); }
    void TearDown() override {
        ll_free_menus_and_keys();
        std::free(LaunchScr);
        LaunchScr = Scr = nullptr;
    }

public:
    // Reads rc text; gives what was written to standard error.
    static std::string read_rc_for(const std::string& text) {
        StderrCapture capture;
        std::string copy = text;
        FILE* file = fmemopen(copy.data(), copy.size(), "r");
        ReadMwmrc(file);
        std::fclose(file);
        return capture.text();
    }

protected:
    static std::string read_rc(const std::string& text) { return read_rc_for(text); }

    // "label|code|argument" of each item, in order, joined by spaces.
    static std::string items(const LaunchMenu* menu) {
        std::string out;
        if (!menu) return "<no menu>";
        for (const LaunchMenuItem* item = menu->first_item; item; item = item->next) {
            if (!out.empty()) out += ' ';
            out += "[" + std::string(item->label ? item->label : "-") + "|" + std::to_string(item->function) + "|" +
                   (item->argument ? item->argument : "-") + "]";
        }
        return out;
    }

    // Each named menu but the hidden one, newest first, as
    // "name/style: items", joined by "; ".
    static std::string menus() {
        std::string out;
        for (const LaunchMenu* menu = LaunchScr->menus; menu; menu = menu->next) {
            if (!menu->name || std::string(menu->name) == "GaRbAGe") continue;
            if (!out.empty()) out += "; ";
            out += std::string(menu->name) + "/" + std::to_string(menu->style) + ": " + items(menu);
        }
        return out;
    }

    // Every root button binding as "button/state:code:menu or argument",
    // every key binding as "key keysym/state:code:argument", sorted as stored.
    static std::string bindings() {
        std::ostringstream out;
        for (int button = 0; button < LaunchButtonRows; ++button)
            for (int state = 0; state < LaunchModifierStates; ++state) {
                const LaunchButtonBinding& binding = LaunchScr->buttons[button][state];
                if (!binding.function) continue;
                out << button << "/0x" << std::hex << state << std::dec << ":" << binding.function << ":";
                if (binding.menu)
                    out << binding.menu->name;
                else if (binding.item && binding.item->argument)
                    out << binding.item->argument;
                out << " ";
            }
        for (const LaunchKeyBinding* key = LaunchScr->keys; key; key = key->next)
            out << "key " << (key->keysym ? XKeysymToString(key->keysym) : "none") << "/0x" << std::hex << key->state
                << std::dec << ":" << key->function << ":" << (key->argument ? key->argument : "-") << " ";
        return out.str();
    }
};

}  // namespace launcher_test
