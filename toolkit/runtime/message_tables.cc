// The three message catalogues: COMMON (006), shared by every module for
// codes below 256, and the window manager's WM (044) and toolkit's UI (077).
#include "toolkit/runtime/messages.h"

namespace {

// Severity numbers for the rows. They match severity_letter in messages.cc (1 I, 2 W, 3 E, 4 F)
// and fit in the low three bits that msg_format masks with 7.
constexpr int I = 1, W = 2, E = 3, F = 4;

// Rows are found by position, not by the number in their text: find_row uses a code below 256
// directly as the row index. So START is code 0 and NOHOSTADDR is code 21, although its text says
// 030. row_format drops the "006-NNN:" prefix before printing. Inserting a row shifts every later
// code. The empty row is refused by find_row, which makes msg_format report an invalid code.
constexpr MessageRow common_rows[] = {
    {I, "START", "006-001:starting up"},
    {I, "STOP", "006-002:shutting down"},
    {I, "READ", "006-003:reading %s: %s"},
    {I, "RDFILE", "006-004:reading file: %s"},
    {I, "RDCFG", "006-005:reading config file: %s"},
    {I, "RDWM", "006-006:reading runwm header: %s"},
    {I, "RDRUNWM", "006-007:reading runwm wm: %s"},
    {I, "RDBM", "006-008:reading bitmap file: %s"},
    {I, "RDFONTALIAS", "006-009:reading font alias file: %s"},
    {I, "RDFONTDIR", "006-010:reading font directory: %s"},
    {I, "RDRGB", "006-011:reading RGB file: %s"},
    {I, "RDPEX", "006-012:reading PEX font file: %s"},
    {I, "WRITE", "006-013:writing %s: %s"},
    {I, "WRTFILE", "006-014:writing file: %s"},
    {I, "WRTCFG", "006-015:writing config file: %s"},
    {I, "WRTNTLLANG", "006-016:writing national language: %s"},
    {I, "WRTWM", "006-017:writing runwm header: %s"},
    {I, "WRTWMMSG", "006-018:writing runwm start message: %s"},
    {I, "OPEN", "006-019:opening %s: %s"},
    {I, "OPENBM", "006-020:opening bitmap font file: %s"},
    {I, "CLOSE", "006-021:closing %s: %s"},
    {E, "NOHOSTADDR", "006-030:unable to find address for host name: %s"},
    {E, "NOOPEN", "006-031:unable to open %s: %s"},
    {E, "NOOPENJAVA", "006-032:unable to open java class file: %s"},
    {E, "NOREAD", "006-033:unable to read %s: %s"},
    {E, "NORDDWLOGIN", "006-034:unable to read dwlogin response: %s"},
    {E, "NORDJAVA", "006-035:unable to read java class file: %s"},
    {E, "NORDFILE", "006-036:unable to read file: %s"},
    {E, "NORDBM", "006-037:unable to read bitmap files: %s"},
    {E, "NORDCFG", "006-038:unable to read config file: %s"},
    {E, "NOWRITE", "006-039:unable to write %s %s: %s"},
    {E, "NOWRTDWLOGIN", "006-040:unable to write dwlogin username: %s"},
    {E, "NOWRTDWPASSWD", "006-041:unable to write dwlogin password: %s"},
    {E, "NOWRTDWRES", "006-042:unable to write dwlogin device query response: %s"},
    {E, "NOWRTCFG", "006-043:unable to write config file: %s: %s"},
    {E, "NOWRTNTLLANG", "006-044:unable to write national language file: %s"},
    {E, "NODECOMP", "006-045:error installing decompression for file %s: %s"},
    {E, "BADCOMPFMT", "006-046:invalid compression format in file: %s"},
    {E, "BADCOMPSIZE", "006-047:wrong compression factor (use 12 bits) in file: %s"},
    {E, "NOMEM", "006-048:%s, out of memory for %s"},
    {E, "BADREFCNT", "006-049:%s, bad reference count %d"},
    {E, "BADNET", "006-050:%s, unknown network: %s"},
    {E, "NOPROC", "006-051:unable to create new process for %s"},
    {E, "BADSOCKET", "006-052:unable to create %s socket: %s"},
    {E, "BADBIND", "006-053:unable to bind %s socket: %s"},
    {E, "BADCONNECT", "006-054:unable to connect to %s socket: %s"},
    {E, "BADACCEPT", "006-055:unable to accept on %s socket: %s"},
    {E, "BADLISTEN", "006-056:unable to listen on %s socket: %s"},
    {E, "BADGETSOCKETOPT", "006-057:unable to get %s socket option %s: %s"},
    {E, "BADSETSOCKETOPT", "006-058:unable to set %s socket option %s: %s"},
    {E, "BADREAD", "006-059:read error on %s: %s"},
    {E, "BADWRITE", "006-060:write error on %s: %s"},
    {0, nullptr, nullptr},  // code 52 is unassigned; the row keeps later codes in place
    {E, "NOACCESS", "006-062:access denied to %s \"%s\""},
    {F, "NOX", "006-080:unable to connect to display \"%s\""},
    {F, "INITX", "006-081:unable to initialize connection to display"},
    {F, "INITUI", "006-082:unable to initialize user interface"},
    {F, "XKILLED", "006-083:connection closed by X server"},
    {F, "EXCEPTION", "006-084:fatal exception, local application being terminated"},
};

// WM codes are 256 plus the row index, because find_row subtracts 256. RESTART is 256 and ALREADY
// is 267. Any code below 256 passed with this module reads COMMON instead.
constexpr MessageRow wm_rows[] = {
    {I, "RESTART", "044-001:restarting"},
    {W, "VERSION", "044-002:protocol mismatch.  Got %d expected %d"},
    {W, "BADCOMMAND", "044-003:Unrecognized launcher function %d"},
    {W, "BADGEOMETRY", "044-004:Geometry for %s is out of range"},
    {E, "BADGRAB", "044-005:bad grab count %d on grab server"},
    {E, "BADUNGRAB", "044-006:bad grab count %d on ungrab server"},
    {E, "BADCMD", "044-007:unable to run command \"%s\""},
    {E, "NOMENU", "044-008:no such menu \"%s\""},
    {E, "BADCONFIG", "044-009:launcher config file %s"},
    {E, "BADCONNECTION", "044-010:launcher connection %s"},
    {E, "SOCKETERROR", "044-021:error %s socket %d: %s"},
    {F, "ALREADY", "044-032:window manager is already running"},
};

// UI codes likewise start at 256: XERROR is 259 and NOCONN is 261.
constexpr MessageRow ui_rows[] = {
    {W, "BADGCFLAGS", "077-001:%s, invalid GC flags"},
    {W, "BADGCMODE", "077-002:%s, gc must be readonly or writable"},
    {W, "BADITEM", "077-003:%s, invalid item number %d"},
    {E, "XERROR", "077-004:%s error from request code %d.%d on value 0x%lx"},
    {E, "BADTRANSLATION", "077-005:translation syntax error: %s %s"},
    {F, "NOCONN", "077-006:unable to connect to display \"%s\", possible low memory condition"},
    {F, "INITCONN", "077-007:unable to initialize connection to display"},
};

// N is deduced from the array, so a module's count always equals its number of rows.
template <size_t N>
constexpr MessageModule make_module(const char* name, const MessageRow (&rows)[N]) {
    return MessageModule{name, static_cast<int>(N), rows};
}

// The modules are constant-initialised, so the exported pointers are usable before any dynamic
// initialisation runs.
constexpr MessageModule common_module = make_module("COMMON", common_rows);
constexpr MessageModule wm_module = make_module("WM", wm_rows);
constexpr MessageModule ui_module = make_module("UI", ui_rows);

// Pins the row counts, so adding or removing a row fails the build until this line changes, which
// makes the positional codes visible.
static_assert(common_module.count == 59 && wm_module.count == 12 && ui_module.count == 7);

}  // namespace

// Passed as the module argument to msg_print. find_row also reads msg_COMMON for every code below
// 256, whatever module is given.
const MessageModule* msg_COMMON = &common_module;
const MessageModule* msg_WM = &wm_module;
const MessageModule* msg_UI = &ui_module;
