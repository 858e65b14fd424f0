// qortxt2ps [-f font] [-l] [-n length] [-p] < text > document.ps
#include <cstdio>
#include <unistd.h>

#include "print/fd_writer.h"
#include "print/txt2ps.h"

int main(int argc, char* argv[]) {
    // This name is used when argv[0] is absent, in the usage line and in write-error messages.
    const char* program = argc > 0 && argv[0] != nullptr ? argv[0] : "qortxt2ps";
    Txt2psSettings settings;
    if (!parse_txt2ps_args(argc, argv, settings)) {
        std::fputs(txt2ps_usage(program).c_str(), stderr);
        return 1;
    }

    FdWriter out(STDOUT_FILENO);
    Prologue(out.buffer(), settings.landscape, settings.font, settings.lines);
    int pages = FormatText(STDIN_FILENO, out);
    // A negative count means writing has already failed, so no trailer is added.
    if (pages >= 0) {
        Trailer(out.buffer(), pages);
        out.flush();
    }
    // Checked after the final flush, so it covers both a failure during formatting and one in the
    // trailer.
    if (out.error() != 0) {
        report_write_error(program, out.error());
        return 1;
    }
    return 0;
}
