// capentry printer_name entry_name: prints one string capability of one
// printer from the printcap database, for shell scripts.
#include <cstdio>
#include <unistd.h>

#include "print/fd_writer.h"
#include "print/options.h"
#include "print/printcap.h"

int main(int argc, char* argv[]) {
    const char* progname = argc > 0 && argv[0] != nullptr ? argv[0] : "capentry";

    OptionScan scan;
    const char* value;
    bool usage_error = next_option(argc, argv, "", scan, &value) != option_end;
    if (usage_error || argc - scan.index != 2) {
        std::fprintf(stderr, "%s: Usage: %s [-d] printer_name entry_name\n", progname, progname);
        return 1;
    }
    const char* printer = argv[scan.index];
    const char* entry = argv[scan.index + 1];

    static char buffer[printcap_buffer_size];
    switch (pgetent(buffer, printer)) {
    case -1: std::fprintf(stderr, "%s: Can't open printer description file.\n", progname); return 2;
    case 0: std::fprintf(stderr, "%s: Unknown printer: %s\n", progname, printer); return 2;
    }

    // A decoded value is never longer than the entry it comes from.
    static char decoded[printcap_buffer_size];
    char* area = decoded;
    decoded[0] = '\0';
    pgetstr(entry, &area);

    FdWriter out(STDOUT_FILENO);
    out.buffer() = decoded;
    out.buffer() += '\n';
    if (!out.flush()) {
        report_write_error(progname, out.error());
        return 1;
    }
    return 0;
}
