// The launcher peer program and its side of the protocol.
#include "launcher/peer.h"

#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "launcher/execute.h"
#include "launcher/menus.h"
#include "launcher/parse.h"
#include "launcher/screens.h"
#include "launcher/wire.h"

namespace {

// A refused connection is retried with a one-second pause between tries, so the peer waits about
// 28 seconds for a listener before giving up.
constexpr int kConnectAttempts = 29;
constexpr int kExitFailure = 255;

// What an id the window manager reports stands for.
enum class IdKind : uint8_t { Unused = 0, Menu = 1, Item = 2, Key = 3 };
// The record is not owned: it points into the store, at a LaunchMenu, LaunchMenuItem or
// LaunchKeyBinding chosen by `kind`.
struct IdEntry {
    IdKind kind = IdKind::Unused;
    const void* record = nullptr;
};

// Kept for execvp, so a restart runs with the same arguments.
char** saved_argv = nullptr;
const char* program = "qorlaunch";
int sockfd = -1;
// A fresh id sent first in the stream; when the window manager reports it back, the peer
// re-executes itself.
int restart_id = 0;
// Indexed by id, sized in dump_stream to restart_id + 1.
std::vector<IdEntry> id_table;

[[noreturn]] void usage(int status) {
    std::fprintf(stderr, "Usage: %s [-d display-name] [-f config-file]\n", program);
    std::exit(status);
}

[[noreturn]] void lost_connection() {
    std::fprintf(stderr, "Lost connection\n");
    std::exit(0);
}

// An id of 0 or below, or one outside the table, is dropped silently; an id entered twice keeps
// its last record.
void enter(int id, IdKind kind, const void* record) {
    if (id > 0 && static_cast<size_t>(id) < id_table.size()) id_table[id] = IdEntry{kind, record};
}

// Item codes that have a record of their own in the protocol.
bool sendable_item(int code) {
    // Codes 0 to LaunchResize, menu, exec, 104 to 107, lower and restore; every other code, such
    // as LaunchRecolor or LaunchPackIcons, is left out of the menu records and of their count.
    return (code >= 0 && code <= LaunchResize) || code == LaunchMenuFunction || code == LaunchExec ||
           (code >= LaunchMove && code <= LaunchClose) || code == LaunchLower || code == LaunchRestore;
}

// The item's argument names the submenu; 0 when no menu has that name.
uint16_t submenu_id_of(const LaunchMenuItem* item) {
    const LaunchMenu* submenu = ll_find_menu_root(item->argument);
    return submenu ? static_cast<uint16_t>(submenu->id) : 0;
}

// What the peer sends after the handshake and the lines it prints while
// sending them, in the order it prints them.
struct PeerStream {
    std::string bytes;
    // Each line keeps its target stream, so stdout and stderr lines are replayed in the order they
    // were noted.
    std::vector<std::pair<FILE*, std::string>> lines;
};

// Formats twice: the first call only measures, the second writes into a string of that size, using
// the terminator byte std::string keeps after its data; a format error drops the line.
[[gnu::format(printf, 3, 4)]] void note(PeerStream& stream, FILE* file, const char* format, ...) {
    va_list args;
    va_start(args, format);
    int size = std::vsnprintf(nullptr, 0, format, args);
    va_end(args);
    if (size < 0) return;
    std::string text(static_cast<size_t>(size), '\0');
    va_start(args, format);
    std::vsnprintf(text.data(), text.size() + 1, format, args);
    va_end(args);
    stream.lines.emplace_back(file, std::move(text));
}

// Walks all 6 x 256 button slots; only menu bindings become records on the wire, while item
// bindings are only printed as BUTTON lines once the handshake is done.
void lp_send_bindings(PeerStream& stream) {
    using namespace launch_wire;
    std::string& out = stream.bytes;
    for (int row = 0; row < LaunchButtonRows; ++row)
        for (int state = 0; state < LaunchModifierStates; ++state) {
            const LaunchButtonBinding& binding = Scr->buttons[row][state];
            if (binding.menu) {
                put_u8(out, kButtonRecord);
                put_u16(out, static_cast<uint16_t>(row));
                put_u16(out, static_cast<uint16_t>(state));
                put_u8(out, LaunchMenuFunction);
                put_u16(out, static_cast<uint16_t>(binding.menu->id));
                put_string(out, binding.menu->name);
                enter(binding.menu->id, IdKind::Menu, binding.menu);
            } else if (binding.item) {
                note(stream, stdout, "BUTTON %d %d ITEM %d %d %s\n", row, state, binding.item->function,
                     binding.item->item_id, binding.item->argument ? binding.item->argument : "");
            }
        }
    for (const LaunchKeyBinding* key = Scr->keys; key; key = key->next) {
        // The wire carries the keysym in 16 bits, so a larger one is reported and its binding
        // skipped.
        if (key->keysym > 0xffff) {
            note(stream, stderr, "%s: key binding not sent: keysym 0x%lx does not fit in 16 bits\n", program,
                 static_cast<unsigned long>(key->keysym));
            continue;
        }
        put_u8(out, kNamedKeyRecord);
        put_u16(out, static_cast<uint16_t>(key->keysym));
        put_u16(out, static_cast<uint16_t>(key->state));
        put_string(out, "");
        put_u8(out, static_cast<uint8_t>(key->function));
        // Only a menu key carries a menu id and name; the name is empty when no menu has that id.
        if (key->function == LaunchMenuFunction) {
            const LaunchMenu* menu = ll_find_menu_id(key->menu_id);
            put_u16(out, static_cast<uint16_t>(key->menu_id));
            put_string(out, menu ? menu->name : "");
        }
        put_u16(out, static_cast<uint16_t>(key->item_id));
        // Entered as a Key, so a reported item_id runs this binding's function and argument.
        enter(key->item_id, IdKind::Key, key);
    }
}

// Counts first and writes second, because the header's count must equal the item records that
// follow; both passes use the same sendable_item test.
void lp_send_menu(std::string& out, const LaunchMenu* menu) {
    using namespace launch_wire;
    int count = 0;
    for (const LaunchMenuItem* item = menu->first_item; item; item = item->next) count += sendable_item(item->function);
    put_u8(out, kMenuRecord);
    put_u16(out, static_cast<uint16_t>(menu->id));
    put_u16(out, static_cast<uint16_t>(count));
    put_string(out, menu->name);
    enter(menu->id, IdKind::Menu, menu);
    for (const LaunchMenuItem* item = menu->first_item; item; item = item->next) {
        if (!sendable_item(item->function)) continue;
        put_u8(out, static_cast<uint8_t>(item->function));
        put_u16(out, static_cast<uint16_t>(item->item_id));
        // A separator record has no label, and only a menu item adds its submenu's id.
        if (item->function != LaunchSeparator) put_string(out, item->label);
        if (item->function == LaunchMenuFunction) put_u16(out, submenu_id_of(item));
        enter(item->item_id, IdKind::Item, item);
    }
}

// Menus go out in store order, newest first; a menu not marked complete is never sent, and its ids
// are never entered.
void lp_send_menus(std::string& out) {
    for (const LaunchMenu* menu = Scr->menus; menu; menu = menu->next)
        if (menu->complete) lp_send_menu(out, menu);
}

// Any failed write ends the program with status 0 through lost_connection.
void send_or_lose(const std::string& bytes) {
    if (!launch_wire::write_all(sockfd, bytes.data(), bytes.size())) lost_connection();
}

// The restart id, the bindings, the menus and the end record. Made before
// connecting: the window manager is blocked while it reads the stream, so
// it should wait for nothing but the transfer itself.
PeerStream lp_prepare_stream() {
    // The restart id leads the stream, before any binding or menu record.
    PeerStream stream;
    launch_wire::put_u16(stream.bytes, static_cast<uint16_t>(restart_id));
    lp_send_bindings(stream);
    lp_send_menus(stream.bytes);
    launch_wire::put_u8(stream.bytes, launch_wire::kEnd);
    return stream;
}

}  // namespace

// Resolves IPv4 addresses only and uses the first result, with the protocol's fixed port; only
// ECONNREFUSED is retried, and any other failure prints its reason and returns -1 at once.
int lp_open_connection(const char* host) {
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(host, nullptr, &hints, &found) != 0 || !found) {
        std::printf("Unknown hostname \"%s\"\n", host);
        return -1;
    }
    // Copied out before freeaddrinfo frees the result list.
    sockaddr_in address = *reinterpret_cast<sockaddr_in*>(found->ai_addr);
    freeaddrinfo(found);
    address.sin_port = htons(launch_wire::kPort);
    for (int attempt = 1; attempt <= kConnectAttempts; ++attempt) {
        int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0) {
            perror("Getting socket");
            return -1;
        }
        // Whole messages are written at once: nothing to gain from holding
        // a short tail back for an acknowledgement.
        int on = 1;
        setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        int result;
        // A connect cut short by a signal is tried again on the same socket.
        do result = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
        while (result < 0 && errno == EINTR);
        if (result == 0) return fd;
        // Saved because close may change errno; it is restored so that perror reports the connect
        // failure.
        int error = errno;
        close(fd);
        if (error != ECONNREFUSED) {
            errno = error;
            perror("Connection to socket");
            return -1;
        }
        // There is no pause after the last attempt; when every attempt is refused the result is
        // -1.
        if (attempt < kConnectAttempts) std::this_thread::sleep_for(std::chrono::seconds(1));
    }
    return -1;
}

// May be called more than once: sockfd is reset to -1.
void close_connection() {
    if (sockfd >= 0) close(sockfd);
    sockfd = -1;
}

void restart_launcher() {
    close_connection();
    // execvp replaces the process, so output still buffered in stdio would be lost without this
    // flush.
    std::fflush(nullptr);
    execvp(saved_argv[0], saved_argv);
    // Reached only when execvp fails.
    std::fprintf(stderr, "%s restart failed\n", program);
    std::exit(1);
}

// Restart and quit never return; exec runs the command and stays here; every other code does
// nothing on the peer's side.
int execute_function(int function, const char* argument) {
    switch (function) {
    case 1:
    case LaunchRestart: restart_launcher();
    case 4:
    case LaunchQuit: std::exit(0);
    case LaunchExec: execute(argument); break;
    default: break;
    }
    return 1;
}

void lp_dispatch_id(int id) {
    // Unknown ids, unused slots and menu entries are ignored; only items and keys run a function.
    if (id <= 0 || static_cast<size_t>(id) >= id_table.size()) return;
    const IdEntry& entry = id_table[id];
    if (entry.kind == IdKind::Item) {
        const auto* item = static_cast<const LaunchMenuItem*>(entry.record);
        execute_function(item->function, item->argument);
    } else if (entry.kind == IdKind::Key) {
        const auto* key = static_cast<const LaunchKeyBinding*>(entry.record);
        execute_function(key->function, key->argument);
    }
}

void dump_stream(const char* host) {
    restart_id = new_id();
    // Sized so restart_id itself fits; enter drops any record whose id is larger.
    id_table.assign(static_cast<size_t>(restart_id) + 1, IdEntry{});
    // Built before connecting, so printing and encoding do not delay the window manager once it
    // starts reading.
    const PeerStream prepared = lp_prepare_stream();

    sockfd = lp_open_connection(host);
    if (sockfd < 0) {
        std::fprintf(stderr, "Can't get connection to \"%s\" -- exiting\n", host);
        std::exit(kExitFailure);
    }

    using namespace launch_wire;
    std::string out;
    put_u8(out, kStart);
    put_u16(out, kVersion);
    send_or_lose(out);
    Reader in(sockfd);
    uint16_t version;
    if (!in.u16(version)) lost_connection();
    // A version mismatch is only printed; the transfer goes on.
    if (version != kVersion) {
        std::printf("Launcher protocol mismatch:  Got %d, expected %d\n", version, kVersion);
        std::fflush(stdout);
    }
    // The lines go out as the bindings are sent, after the handshake.
    for (const auto& [file, text] : prepared.lines) std::fputs(text.c_str(), file);
    std::fflush(stdout);
    send_or_lose(prepared.bytes);

    // Each reported u16 id is either the restart id, which re-executes the peer, or is dispatched;
    // a failed read ends the program.
    for (uint16_t id;;) {
        if (!in.u16(id)) lost_connection();
        if (id == restart_id) restart_launcher();
        lp_dispatch_id(id);
    }
}

void launcher_main(int argc, char** argv) {
    saved_argv = argv;
    if (argc > 0 && argv[0]) {
        const char* slash = std::strrchr(argv[0], '/');
        program = slash ? slash + 1 : argv[0];
    }
    rc_program_name = program;
    const char* file = nullptr;
    const char* display = nullptr;
    const char* host_option = nullptr;
    for (int i = 1; i < argc; ++i) {
        const char* word = argv[i];
        // Options match on their first two characters, so "-file" also counts as -f; a repeated
        // option keeps its last value.
        const char** target = std::strncmp(word, "-f", 2) == 0   ? &file
                              : std::strncmp(word, "-d", 2) == 0 ? &display
                              : std::strncmp(word, "-h", 2) == 0 ? &host_option
                                                                 : nullptr;
        if (!target) {
            std::fprintf(stderr, "%s: bogus argument \"%s\"\n", program, word);
            usage(1);
        }
        // Every option takes the next argument as its value, so an option in last place is an
        // error.
        if (i + 1 >= argc) {
            std::fprintf(stderr, "%s: missing argument for \"%s\"\n", program, word);
            usage(1);
        }
        *target = argv[++i];
    }
    ll_command_display = display;

    // calloc zeroes the screen, so the menu list, the key list and every button slot start empty
    // before ParseLrc fills them.
    LaunchScr = Scr = static_cast<LaunchScreen*>(std::calloc(1, sizeof(LaunchScreen)));
    if (!Scr) {
        std::fprintf(stderr, "Insufficient memory\n");
        std::exit(kExitFailure);
    }
    ParseLrc(file);

    std::string host;
    if (host_option) {
        host = host_option;
    } else if (const char* name = display ? display : std::getenv("DISPLAY")) {
        host = name;
        host = host.substr(0, host.find(':'));
    }
    if (host.empty()) {
        std::fprintf(stderr, "%s: don't know what display to connect to\n", program);
        std::exit(kExitFailure);
    }
    dump_stream(host.c_str());
}
