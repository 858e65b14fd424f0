// Reading a launcher peer's stream: the handshake, then menu, item and
// binding records into the store until the end record. The whole stream
// arrives within one deadline and one byte budget.
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "launcher/menus.h"
#include "launcher/screens.h"
#include "launcher/wire.h"
#include "toolkit/runtime/messages.h"
#include "wm/launcher/lmenu.h"
#include "wm/launcher/protocol.h"

namespace {

using launch_wire::Reader;

constexpr int kFailed = -1;

int connection_message(const char* what) {
    msg_print(msg_WM, MSG_NO_PROGRAM, MSG_WM_BADCONNECTION, what);
    return kFailed;
}

int config_message(const char* what) {
    msg_print(msg_WM, MSG_NO_PROGRAM, MSG_WM_BADCONFIG, what);
    return kFailed;
}

// A copy of a menu's name for the store, which frees it with std::free.
char* copy_name(const std::string& name) { return strdup(name.c_str()); }

// The store's menus by id while a stream is read, answering as
// ll_find_menu_id does (the newest menu of an id) without a walk of the
// store's list for every menu record. Only the reader adds menus meanwhile.
class MenuIds {
public:
    MenuIds() {
        for (LaunchMenu* menu = LaunchScr->menus; menu; menu = menu->next) ids_.emplace(menu->id, menu);
    }

    LaunchMenu* find(int id) const {
        auto found = ids_.find(id);
        return found == ids_.end() ? nullptr : found->second;
    }

    // A menu just made is the newest of its id.
    LaunchMenu* made(LaunchMenu* menu) {
        if (menu) ids_.insert_or_assign(menu->id, menu);
        return menu;
    }

private:
    std::unordered_map<int, LaunchMenu*> ids_;
};

bool is_window_item(int operation) {
    return (operation >= LaunchMove && operation <= LaunchClose) || operation == LaunchLower ||
           operation == LaunchRestore;
}

bool is_plain_item(int operation) {
    return (operation >= 0 && operation <= 7 && operation != LaunchSeparator) || operation == LaunchExec;
}

// The records after the handshake. Menus that records filled are collected
// so that their toolkit menus are built once the stream is whole.
class RecordReader {
public:
    explicit RecordReader(Reader& in) : in_(in) {}

    int run() {
        for (;;) {
            uint8_t operation;
            uint16_t value;
            if (!in_.u8(operation)) return dropped();
            if (operation == launch_wire::kEnd) return 1;
            if (!in_.u16(value)) return dropped();
            int result = record(operation, value);
            if (result != 0) return result;
        }
    }

    // Builds the toolkit menus of the complete menus the stream filled,
    // every menu after the menus its cascades lead to, so that a cascade
    // finds its submenu's own window-menu form instead of a plain form made
    // for it on the way. Starting points go in store order; a cascade back
    // into a menu still waiting for its submenus closes a loop and is left
    // to the builder, which cuts loops as it does at start-up.
    void build_menus() {
        struct Pending {
            Filled* filled;
            size_t next_cascade;
        };
        auto unstarted = [&](LaunchMenu* menu) -> Filled* {
            auto found = menu && menu->complete ? filled_at_.find(menu) : filled_at_.end();
            if (found == filled_at_.end() || filled_[found->second].started) return nullptr;
            Filled* filled = &filled_[found->second];
            filled->started = true;
            return filled;
        };
        std::vector<Pending> pending;
        for (LaunchMenu* root = LaunchScr->menus; root; root = root->next) {
            if (Filled* filled = unstarted(root)) pending.push_back({filled, 0});
            while (!pending.empty()) {
                Pending& top = pending.back();
                if (top.next_cascade == top.filled->cascades.size()) {
                    ll_make_ml_window_menu(top.filled->menu);
                    pending.pop_back();
                } else if (Filled* submenu = unstarted(ids_.find(top.filled->cascades[top.next_cascade++]))) {
                    pending.push_back({submenu, 0});
                }
            }
        }
    }

private:
    int dropped() { return connection_message("dropped by host"); }

    // The menu of that name, made with the id given when there is none.
    LaunchMenu* menu_named(const std::string& name, int id) {
        if (LaunchMenu* menu = ll_find_menu_root(name.c_str())) return menu;
        char* copy = copy_name(name);
        LaunchMenu* menu = copy ? ids_.made(ll_new_root_menu(copy, id)) : nullptr;
        if (!menu) std::free(copy);
        return menu;
    }

    // 0 to go on, kFailed to stop.
    int record(uint8_t operation, uint16_t value) {
        switch (operation) {
        case launch_wire::kMenuRecord: return menu_record(value);
        case launch_wire::kButtonRecord: return button_record(value);
        case launch_wire::kKeyRecord: return key_record(value, false);
        case launch_wire::kNamedKeyRecord: return key_record(value, true);
        default: break;
        }
        if (operation == LaunchSeparator || operation == LaunchMenuFunction || is_plain_item(operation) ||
            is_window_item(operation))
            return item_record(operation, value);
        msg_print(msg_WM, MSG_NO_PROGRAM, MSG_WM_BADCOMMAND, static_cast<int>(operation));
        return 0;
    }

    int menu_record(uint16_t id) {
        uint16_t count;
        std::string name;
        if (!in_.u16(count) || !in_.string(name)) return dropped();
        LaunchMenu* menu = ids_.find(id);
        if (!menu) {
            char* copy = copy_name(name);
            menu = copy ? ids_.made(ll_new_root_menu(copy, id)) : nullptr;
            if (!menu) {
                std::free(copy);
                msg_print(msg_WM, MSG_NO_PROGRAM, MSG_COMMON_NOMEM, "Launcher", "building menu");
                return kFailed;
            }
        } else if (!menu->name) {
            menu->name = copy_name(name);
        }
        current_ = menu;
        announced_ = count;
        auto [at, added] = filled_at_.try_emplace(menu, filled_.size());
        if (added) filled_.push_back(Filled{menu, {}, false});
        current_filled_ = at->second;
        return 0;
    }

    int item_record(uint8_t operation, uint16_t item_id) {
        std::string label;
        uint16_t submenu_id = 0;
        if (operation != LaunchSeparator && !in_.string(label)) return dropped();
        if (operation == LaunchMenuFunction && !in_.u16(submenu_id)) return dropped();
        if (!current_) return config_message("unexpected data, no menu active");
        if (is_window_item(operation)) current_->window_functions = 1;
        const char* text = operation == LaunchSeparator ? nullptr : label.c_str();
        if (!ll_add_to_menu(current_, text, operation, submenu_id, item_id)) {
            msg_print(msg_WM, MSG_NO_PROGRAM, MSG_COMMON_NOMEM, "Launcher", "building menu");
            return kFailed;
        }
        if (current_->item_count == announced_) current_->complete = 1;
        if (operation == LaunchMenuFunction && submenu_id) filled_[current_filled_].cascades.push_back(submenu_id);
        return 0;
    }

    int button_record(uint16_t button) {
        uint16_t state, menu_id;
        uint8_t code;
        std::string name;
        if (!in_.u16(state) || !in_.u8(code) || !in_.u16(menu_id) || !in_.string(name)) return dropped();
        if (button < 1 || button >= LaunchButtonRows || state >= LaunchModifierStates)
            return config_message("illegal buttons and modifiers");
        LaunchButtonBinding& binding = LaunchScr->buttons[button][state];
        binding = LaunchButtonBinding{code, nullptr, nullptr};
        if (code == LaunchMenuFunction) binding.menu = menu_named(name, menu_id);
        return 0;
    }

    int key_record(uint16_t keysym, bool named) {
        uint16_t state, menu_id = 0, item_id;
        uint8_t code;
        std::string key_name, menu_name;
        if (!in_.u16(state) || (named && !in_.string(key_name)) || !in_.u8(code)) return dropped();
        if (code == LaunchMenuFunction && (!in_.u16(menu_id) || !in_.string(menu_name))) return dropped();
        if (!in_.u16(item_id)) return dropped();
        if (code == LaunchMenuFunction) menu_named(menu_name, menu_id);
        const char* name = named && !key_name.empty() ? key_name.c_str() : nullptr;
        ll_add_func_key(keysym, state, code, item_id, code == LaunchMenuFunction ? menu_id : 0, name);
        return 0;
    }

    // A menu the stream's records filled, with the submenu ids of the
    // cascades they gave it, in order.
    struct Filled {
        LaunchMenu* menu;
        std::vector<uint16_t> cascades;
        bool started;
    };

    Reader& in_;
    MenuIds ids_;
    LaunchMenu* current_ = nullptr;
    size_t current_filled_ = 0;
    int announced_ = 0;
    std::vector<Filled> filled_;
    std::unordered_map<LaunchMenu*, size_t> filled_at_;
};

int peer_version = 0;
int restart_id = 0;

}  // namespace

void ll_restart() {
    if (ll_sockfd >= 0) dump_short(ll_sockfd, restart_id);
}

int ll_read_stream(int fd) {
    if (!LaunchScr) return kFailed;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ll_listen_settings.deadline_ms);
    Reader in(fd, deadline, ll_listen_settings.byte_budget);
    uint8_t start;
    uint16_t version, restart;
    if (!in.u8(start)) return connection_message("dropped by host");
    if (start != launch_wire::kStart) return config_message("missing Start character");
    if (!in.u16(version)) return connection_message("dropped by host");
    peer_version = version;
    if (!dump_short(fd, launch_wire::kVersion)) return connection_message("dropped by host");
    if (version != launch_wire::kVersion)
        msg_print(msg_WM, MSG_NO_PROGRAM, MSG_WM_VERSION, static_cast<int>(version),
                  static_cast<int>(launch_wire::kVersion));
    if (!in.u16(restart)) return connection_message("dropped by host");
    restart_id = restart;
    RecordReader records(in);
    int result = records.run();
    if (result != 1) return result;
    records.build_menus();
    return 1;
}
