/*
 * Runs zqsh: parses the command line, builds the environment, opens the display, finds the
 * daemon's window, settles the access code and host variables, writes the request properties on
 * its own window and announces that window to the daemon. MainLoop then serves the terminal's
 * requests, passes console signals on, starts host commands, sends keep-alives and exits on EXIT
 * or on unanswered keep-alives. ShellContext carries display, atoms, windows and environment
 * through every step; the daemon must be found before the access code and the hello, and the
 * properties written before input is selected.
 */
#include "winshell/rex/rex_shell.h"

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "winshell/rex/file_service_start.h"
#include "winshell/rex/rex_context.h"
#include "winshell/rex/rex_hostcmd.h"
#include "winshell/rex/rex_messages.h"
#include "winshell/rex/rex_options.h"
#include "winshell/rex/rex_service.h"
#include "winshell/rex_sys/sys_console.h"
#include "winshell/rex_sys/sys_files.h"
#include "winshell/rex_sys/sys_process.h"

extern char** environ;

namespace rex {

namespace {

// Keep-alives unanswered for this many time slices end the program.
constexpr int kIdleLimit = 10;
// Each failed look-up waits 2 ms, so the daemon has about 18 ms plus the round trips to show up.
constexpr int kDaemonLookups = 9;

// The display name without a trailing ".N" screen number.
std::string OpenName(const std::string& name) {
    std::size_t dot = name.rfind('.');
    // Only an all-digit suffix after the last dot is stripped: "host:0.0" opens "host:0", while
    // "host:0." and "host.domain:0" stay as they are.
    if (dot == std::string::npos || dot + 1 == name.size()) return name;
    for (std::size_t i = dot + 1; i < name.size(); ++i)
        if (name[i] < '0' || name[i] > '9') return name;
    return name.substr(0, dot);
}

std::string FirstHostAddress() {
    char host[200] = {};
    // One byte is held back so the zeroed buffer keeps the name terminated even when gethostname
    // truncates it.
    if (gethostname(host, sizeof host - 1) != 0) return {};
    struct hostent* entry = gethostbyname(host);
    // Only a four-byte IPv4 address is used; anything else gives an empty string.
    if (!entry || entry->h_addrtype != AF_INET || entry->h_length != 4 || !entry->h_addr_list[0]) return {};
    char text[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, entry->h_addr_list[0], text, sizeof text);
    return text;
}

// This host's address as the terminal sees it: the local address of the X
// connection, else the first address of the host's name.
std::string GetHostAddress(Display* dpy, int access) {
    // With the DECnet code the address stays empty and no socket is looked at.
    if (access == kAccessDecnet) return {};
    sockaddr_storage local{};
    socklen_t length = sizeof local;
    // getsockname on the X socket gives the local address the server is reached through; a
    // connection that is not AF_INET, such as a local socket, falls back to the host name's first
    // address.
    if (getsockname(ConnectionNumber(dpy), reinterpret_cast<sockaddr*>(&local), &length) == 0 &&
        local.ss_family == AF_INET) {
        char text[INET_ADDRSTRLEN] = {};
        inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in*>(&local)->sin_addr, text, sizeof text);
        if (text[0]) return text;
    }
    return FirstHostAddress();
}

std::string GetHostName() {
    char host[500] = {};
    // A failed gethostname leaves the buffer zeroed, so the result is then empty.
    gethostname(host, sizeof host - 1);
    return host;
}

// The daemon's window from the root property, with its request-service
// window. Reading that property is also the check that the daemon's window
// still exists: a window that no longer exists counts as a failed look-up.
Window FindDaemonWindow(ShellContext& ctx) {
    for (int attempt = 0; attempt < kDaemonLookups; ++attempt) {
        PropertyData data;
        if (GetPropertyAll(ctx.dpy, ctx.root, ctx.atoms[kAtomZqshdWid], false, XA_INTEGER, &data) &&
            data.format == 32 && data.items == 1) {
            // The mask keeps the 32-bit window id out of the long that Xlib returns for each
            // format-32 item.
            Window window = static_cast<Window>(data.Item32(0) & 0xFFFFFFFFL);
            PropertyData service;
            // Errors recorded earlier are taken away here, so the check below sees only an error
            // from reading the service property.
            TakeRecordedError();
            bool offered =
                window && GetPropertyAll(ctx.dpy, window, ctx.atoms[kAtomRexdWid], false, XA_INTEGER, &service);
            if (window && !TakeRecordedError()) {
                // The service window is 0 when the daemon's property is missing or malformed,
                // which leaves the request service off.
                ctx.daemon_service = offered && service.format == 32 && service.items == 1
                                         ? static_cast<Window>(service.Item32(0) & 0xFFFFFFFFL)
                                         : 0;
                return window;
            }
        }
        struct timespec pause {
            0, 2000000
        };
        nanosleep(&pause, nullptr);
    }
    FatalError(
        "No Zqshd window id property on the root window.\n"
        "Check to see that zqshd is running.\n"
        "For v6.1 servers, use the remote config. command \"start ZQSHD YES\".\n"
        "For earlier servers, use the remote config. command \"run_zqshd YES\".");
}

std::optional<std::string> RootString(ShellContext& ctx, Atom property) {
    PropertyData data;
    if (!GetPropertyAll(ctx.dpy, ctx.root, property, false, XA_STRING, &data) || data.format != 8) return std::nullopt;
    std::string text(data.bytes.begin(), data.bytes.end());
    // The text stops at the first NUL byte.
    return text.substr(0, text.find('\0'));
}

// The variables that describe this host, unless already set.
void DescribeHost(ShellContext& ctx, const Options& options, int access) {
    Environment& env = ctx.env;
    // With the szq code neither VRNZQ_HOST nor the address is set; -nohome only skips VRNZQ_HOST.
    if (access != kAccessSzq) {
        if (!options.nohome && !env.Get("VRNZQ_HOST")) env.Put("VRNZQ_HOST", GetHostName());
        if (!env.Get("VRNZQ_HOST_ADDRESS")) {
            std::string address = GetHostAddress(ctx.dpy, access);
            if (!address.empty() && address.size() < 500) env.Put("VRNZQ_HOST_ADDRESS", address);
        }
    }
    auto type = env.Get("VRNZQ_HOST_TYPE");
    if (!type) env.Put("VRNZQ_HOST_TYPE", "nt");
    // An unset type counts as "nt" and is stored as such; any other given value turns off every
    // slash conversion below.
    ctx.host_nt = !type || *type == "nt";

    auto slash = [&](std::string value) {
        if (ctx.host_nt) ConvertPathForm(value, PathForm::Slash);
        return value;
    };
    if (auto cwd = env.Get("VRNZQ_CWD")) {
        if (ctx.host_nt) env.Put("VRNZQ_CWD", slash(*cwd));
    } else {
        std::string current;
        // A nonzero result from CurrentDirectory, or a path of 256 characters or more, leaves
        // VRNZQ_CWD as the empty string.
        if (rexsys::CurrentDirectory(&current) || current.size() >= 256) current.clear();
        env.Put("VRNZQ_CWD", slash(current));
    }
    if (auto home = env.Get("HOME")) {
        if (ctx.host_nt) env.Put("HOME", slash(*home));
    } else {
        // HOME is derived only when unset, from the environment that already holds the option
        // entries.
        env.Put("HOME", slash(GetHomeDir(env)));
    }
    if (auto home = env.Get("VRNZQ_HOME"); home && ctx.host_nt) env.Put("VRNZQ_HOME", slash(*home));
}

void WriteRequest(ShellContext& ctx, const Options& options) {
    Display* dpy = ctx.dpy;
    // The list holds everything set so far, including VRNZQ_ZQSH_WID, VRNZQ_ACCESS and the host
    // variables; RunShell trims ctx.env only after this call.
    PutStringListProperty(dpy, ctx.own, ctx.atoms[kAtomEnv], ctx.env.entries());
    PutStringListProperty(dpy, ctx.own, ctx.atoms[kAtomArg], options.command);
    // RunShell has already returned when the command is empty, so front() is valid here.
    const std::string& word = options.command.front();
    XChangeProperty(dpy, ctx.own, ctx.atoms[kAtomCmd], XA_STRING, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(word.c_str()), static_cast<int>(word.size() + 1));
    static const unsigned char kNul = 0;
    XChangeProperty(dpy, ctx.own, ctx.atoms[kAtomLck], XA_STRING, 8, PropModeReplace, &kNul, 1);
    PutInteger(dpy, ctx.own, ctx.atoms[kAtomOpt], options.bits);
}

class MainLoop {
public:
    MainLoop(ShellContext& ctx, RequestService& service, long long slice_seconds,
             std::optional<std::string> original_access, std::string command_word)
        : ctx_(ctx),
          service_(service),
          slice_ms_(slice_seconds > 0 ? slice_seconds * 1000 : -1),
          original_access_(std::move(original_access)),
          command_word_(std::move(command_word)) {}

    [[noreturn]] void Run() {
        while (true) {
            // QueuedAfterFlush sends any queued output, such as replies and the hello, before
            // counting events.
            if (XEventsQueued(ctx_.dpy, QueuedAfterFlush) == 0) {
                // Each time the queue is empty, finished detached children are reaped and console
                // signals passed on before the loop blocks.
                rexsys::ReapDetached();
                if (rexsys::ConsoleSignalPending()) {
                    PassSignal(rexsys::ConsoleTakeSignal());
                    continue;
                }
                // A timeout or an interrupted wait goes round again, so pending signals are
                // checked before the next block.
                if (!Wait()) continue;
                if (XEventsQueued(ctx_.dpy, QueuedAfterReading) == 0) continue;
            }
            // Only what is queued: the check above reads the connection again.
            while (XQLength(ctx_.dpy) > 0) {
                XEvent event;
                XNextEvent(ctx_.dpy, &event);
                Handle(event);
            }
        }
    }

private:
    // True when the X connection became readable.
    bool Wait() {
        switch (rexsys::ConsoleWait(ConnectionNumber(ctx_.dpy), slice_ms_)) {
        case rexsys::WaitResult::Readable: return true;
        case rexsys::WaitResult::Interrupted: return false;
        case rexsys::WaitResult::Failed: FatalError("select");
        case rexsys::WaitResult::Timeout: IdleTurn(); return false;
        }
        return false;
    }

    // idle_ counts timeouts since the daemon last answered with a SIG message. The keep-alive goes
    // out only on the first timeout of a run, and the eleventh timeout in a row, with idle_ at 10,
    // ends the program: with 180-second slices that is 33 minutes of silence.
    void IdleTurn() {
        if (idle_ == 0) SendClientMessage(ctx_.dpy, ctx_.own, ctx_.atoms[kAtomSig], 0);
        if (idle_ >= kIdleLimit) std::exit(1);
        ++idle_;
    }

    // Writes SIG with the signal number and waits until the daemon deletes
    // it. Only that event is taken; the wait is bounded by the idle rule.
    void PassSignal(int signal) {
        Atom sig = ctx_.atoms[kAtomSig];
        // The signal number goes into the SIG property of the own window, unlike the keep-alive,
        // which is a client message.
        PutInteger(ctx_.dpy, ctx_.own, sig, signal);
        XFlush(ctx_.dpy);
        struct Match {
            Window window;
            Atom atom;
        } match{ctx_.own, sig};
        auto is_deletion = [](Display*, XEvent* e, XPointer arg) -> Bool {
            auto* m = reinterpret_cast<Match*>(arg);
            return e->type == PropertyNotify && e->xproperty.window == m->window && e->xproperty.atom == m->atom &&
                   e->xproperty.state == PropertyDelete;
        };
        int slices = 0;
        XEvent event;
        // XCheckIfEvent takes only the deletion and leaves every other event queued for Run, so no
        // requests are served while waiting.
        while (!XCheckIfEvent(ctx_.dpy, &event, is_deletion, reinterpret_cast<XPointer>(&match))) {
            rexsys::WaitResult r = rexsys::ConsoleWait(ConnectionNumber(ctx_.dpy), slice_ms_);
            if (r == rexsys::WaitResult::Failed) FatalError("select");
            // More than ten timeouts without the deletion end the program; an interrupted wait
            // just checks again.
            if (r == rexsys::WaitResult::Timeout && ++slices > kIdleLimit) std::exit(1);
            rexsys::ReapDetached();
        }
    }

    void Handle(XEvent& event) {
        const Atom* atoms = ctx_.atoms;
        if (event.type == PropertyNotify) {
            const XPropertyEvent& p = event.xproperty;
            // Only new values on the own window count; deletions are not handled here.
            if (p.window != ctx_.own || p.state != PropertyNewValue) return;
            if (p.atom == atoms[kAtomReqData]) {
                PropertyData data;
                // The request property is read with the 4096 limit passed to GetPropertyAll and
                // used only as 8-bit data.
                if (GetPropertyAll(ctx_.dpy, ctx_.own, p.atom, false, AnyPropertyType, &data, 4096) && data.format == 8)
                    service_.DecodeProperty(data.bytes.data(), data.bytes.size());
            } else if (p.atom == atoms[kAtomHlck]) {
                StartHostCommand();
            }
            return;
        }
        if (event.type != ClientMessage) return;
        const XClientMessageEvent& m = event.xclient;
        if (m.message_type == XA_CUT_BUFFER0) {
            // A format-8 client message carries exactly 20 data bytes, one frame.
            if (m.format == 8) service_.DecodeFrame(reinterpret_cast<const unsigned char*>(m.data.b), 20);
        } else if (m.message_type == atoms[kAtomSig]) {
            // Any SIG client message answers the keep-alive and restarts the idle count.
            idle_ = 0;
        } else if (m.message_type == atoms[kAtomExit]) {
            // The goodbye and the window's destruction go out in one write.
            // The sync stays: the server has taken both before the
            // connection closes, so nothing unread here can reset it first.
            service_.Bye();
            XDestroyWindow(ctx_.dpy, ctx_.own);
            XSync(ctx_.dpy, True);
            // The status is the low 32 bits of the first data long, read as signed; anything
            // outside 0 to 255, negatives included, exits with 255.
            auto status = static_cast<int32_t>(m.data.l[0] & 0xFFFFFFFFL);
            std::exit(status >= 0 && status <= 255 ? status : 255);
        }
    }

    void StartHostCommand() {
        Display* dpy = ctx_.dpy;
        std::vector<std::string> henv = GetStringListProperty(dpy, ctx_.own, ctx_.atoms[kAtomHenv]);
        std::vector<std::string> harg = GetStringListProperty(dpy, ctx_.own, ctx_.atoms[kAtomHarg]);
        GetStringListProperty(dpy, ctx_.own, ctx_.atoms[kAtomHcmd]);
        XDeleteProperty(dpy, ctx_.own, ctx_.atoms[kAtomHlck]);
        // The deletion of HLCK goes out with this flush, before the command is parsed or started,
        // so it is sent even when HARG yields no command.
        XFlush(dpy);

        // The host command gets the daemon's list with VRNZQ_ACCESS as zqsh found it at start, not
        // zqsh's own environment.
        Environment env = HostCommandEnvironment(henv, original_access_, ctx_.host_nt);
        std::vector<std::string> argv = ParseHostCommand(harg);
        if (argv.empty()) return;
        bool search = !HostCommandPathIsFixed(argv[0]);
        // A nonzero result counts as a failure; only the message is printed and the loop carries
        // on.
        if (rexsys::SpawnDetached(argv, env.entries(), search))
            PrintError(command_word_ + ": Program start failure.\n");
    }

    ShellContext& ctx_;
    RequestService& service_;
    long long slice_ms_;
    int idle_ = 0;
    std::optional<std::string> original_access_;
    std::string command_word_;
};

}  // namespace

int RunShell(int argc, char** argv) {
    rexsys::ConsoleInit();
    std::string usage_error;
    std::optional<Options> parsed = ParseOptions(argc, argv, &usage_error);
    if (!parsed) {
        PrintError(usage_error);
        return 1;
    }
    Options& options = *parsed;

    ShellContext ctx;
    ctx.env = Environment(environ);
    // VRNZQ_ACCESS is saved before the option entries are applied, so host commands later get the
    // value zqsh was started with.
    std::optional<std::string> original_access = ctx.env.Get("VRNZQ_ACCESS");
    // Entries are applied in command-line order, so a later one for the same name wins.
    for (const std::string& entry : options.env_entries) ctx.env.PutEntry(entry);

    // -display wins over DISPLAY, which may itself have come from -zqenv.
    std::string display_name = options.display ? *options.display : ctx.env.Get("DISPLAY").value_or("");
    std::string open_name = OpenName(display_name);
    // zqsh reads no keys: without the keyboard extension the connection
    // opens with two round trips fewer.
    XkbIgnoreExtension(True);
    ctx.dpy = XOpenDisplay(open_name.c_str());
    if (!ctx.dpy) {
        perror("Cannot open display\n");
        return 1;
    }
    // Close-on-exec keeps the X connection out of the programs zqsh starts.
    fcntl(ConnectionNumber(ctx.dpy), F_SETFD, FD_CLOEXEC);
    InstallErrorRecorder();
    if (!InternAtoms(ctx.dpy, ctx.atoms)) FatalError("Cannot intern the atoms");
    ctx.root = DefaultRootWindow(ctx.dpy);

    // A missing command is reported only after the display has opened, which is then closed again.
    if (options.command.empty()) {
        PrintError(std::string(argc > 0 ? argv[0] : "zqsh") + " : usage error : Missing command\n" +
                   UsageText(argc > 0 ? argv[0] : "zqsh"));
        XCloseDisplay(ctx.dpy);
        return 1;
    }

    ctx.own = CreateOwnWindow(ctx.dpy, ctx.root);
    // The own window id goes into the environment in decimal, so it is part of the ENV list
    // written below.
    ctx.env.Put("VRNZQ_ZQSH_WID", std::to_string(ctx.own));

    // -access wins; otherwise VRNZQ_ACCESS counts, including any -zqenv change to it.
    std::optional<std::string> access_word = options.access ? options.access : ctx.env.Get("VRNZQ_ACCESS");
    // A failed search ends the program here, and daemon_service must be set before Hello runs.
    ctx.daemon = FindDaemonWindow(ctx);

    std::string complaint;
    int access = SelectAccessMethod(
        access_word, display_name, [&] { return RootString(ctx, ctx.atoms[kAtomSzqAddress]); }, &complaint);
    // A bad access word prints its complaint but does not stop the run; the code is then 0.
    if (!complaint.empty()) PrintError(complaint);
    // From here VRNZQ_ACCESS holds the number, "8" for szq, rather than the word.
    ctx.env.Put("VRNZQ_ACCESS", std::to_string(access));
    ctx.env.Put("ZQSH_VERSION", "2");
    DescribeHost(ctx, options, access);

    if (access == kAccessZqsh) StartFileService(ctx);

    // The window's properties are written before PropertyChangeMask is
    // selected on it, so the server does not send an event back for each
    // string appended; the daemon learns of the window only from the WID
    // message that follows the selection, so nothing of its is missed.
    WriteRequest(ctx, options);
    // Restore runs after the properties are written, so the ENV list keeps every entry while
    // ctx.env drops those appended since start-up, such as VRNZQ_ZQSH_WID when it was not already
    // set, and keeps replacements made in place.
    ctx.env.Restore();
    XSelectInput(ctx.dpy, ctx.own, PropertyChangeMask);

    RequestService service(ctx);
    // The hello is only queued; the WID message is queued behind it and both go out with the flush
    // below, hello first.
    service.Hello();
    SendClientMessage(ctx.dpy, ctx.daemon, ctx.atoms[kAtomZqshWid], static_cast<long>(ctx.own));

    // From here SIGINT and SIGTERM are caught, and MainLoop passes them to the daemon through
    // PassSignal.
    rexsys::ConsoleCatch(SIGINT);
    rexsys::ConsoleCatch(SIGTERM);
    XSelectInput(ctx.dpy, ctx.own, PropertyChangeMask);
    XFlush(ctx.dpy);

    // Without -timeout the slice is kDefaultSliceSeconds; an explicit 0 reaches MainLoop as 0 and
    // becomes a wait without limit.
    MainLoop loop(ctx, service, options.slice_seconds ? *options.slice_seconds : kDefaultSliceSeconds, original_access,
                  options.command.front());
    loop.Run();
}

}  // namespace rex
