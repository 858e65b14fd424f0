// Per-client style queries: a table of 15 rows read two levels deep under
// a client's instance and class, on a database of a few hundred entries,
// through the toolkit's row reader and, as the floor, through bare Xrm.
// Needs a display (DISPLAY); resources.sh beside it starts a private one.
#include <benchmark/benchmark.h>  // before the X headers

#include "toolkit/display/connection.h"
#include "toolkit/resources/resources.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr int kRows = 15;
constexpr int kClients = 40;

struct Database {
    MLConnection* conn = nullptr;
    std::vector<std::string> lines;
    MLResourceRow rows[kRows];
    XrmQuark names[4];
    XrmQuark classes[4];
};

const char* const kConverterKinds[] = {"int", "string", "bool"};

// About 360 entries: per-client values, class-wide and loose defaults.
Database& database() {
    static Database db = [] {
        Database d;
        for (int c = 0; c < kClients; c++)
            for (int r = 0; r < kRows; r += 2)
                d.lines.push_back("qorbench.client" + std::to_string(c) + ".res" + std::to_string(r) + ": " +
                                  std::to_string(c * r));
        for (int c = 0; c < kClients; c++) d.lines.push_back("QORbench.Class" + std::to_string(c) + ".Res1: on");
        for (int r = 0; r < kRows; r++) d.lines.push_back("*res" + std::to_string(r) + ": " + std::to_string(r));
        std::vector<const char*> pointers;
        for (const std::string& line : d.lines) pointers.push_back(line.c_str());
        pointers.push_back(nullptr);
        d.conn = MLCreateConnection(nullptr, nullptr, "qorbench", "QORbench", pointers.data());
        for (int r = 0; r < kRows; r++) {
            std::string name = "res" + std::to_string(r), class_name = "Res" + std::to_string(r);
            MLConverter converter = r % 3 == 0 ? MLCvtInt : r % 3 == 1 ? MLCvtString : MLCvtBool;
            d.rows[r] = {static_cast<intptr_t>(XrmStringToQuark(name.c_str())),
                         static_cast<intptr_t>(XrmStringToQuark(class_name.c_str())), converter, r * sizeof(intptr_t),
                         "0"};
        }
        if (d.conn) {
            d.names[0] = d.conn->name_quark;
            d.classes[0] = d.conn->class_quark;
        }
        d.names[1] = XrmStringToQuark("client17");
        d.classes[1] = XrmStringToQuark("Class17");
        d.names[3] = d.classes[3] = NULLQUARK;
        return d;
    }();
    return db;
}

void BM_GetQResources(benchmark::State& state) {
    Database& d = database();
    if (!d.conn) {
        state.SkipWithError("no display");
        return;
    }
    intptr_t slots[kRows];
    for (auto _ : state) {
        int converted = MLGetQResources(d.conn, d.names, d.classes, 2, slots, d.rows, kRows);
        benchmark::DoNotOptimize(converted);
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_GetQResources);

// The same look-ups without conversion: what Xrm alone costs.
void BM_BareXrmLookups(benchmark::State& state) {
    Database& d = database();
    if (!d.conn) {
        state.SkipWithError("no display");
        return;
    }
    XrmDatabase db = XrmGetDatabase(d.conn->display);
    XrmQuark names[4], classes[4];
    std::copy(d.names, d.names + 4, names);
    std::copy(d.classes, d.classes + 4, classes);
    for (auto _ : state) {
        for (const MLResourceRow& row : d.rows) {
            names[2] = static_cast<XrmQuark>(row.name);
            classes[2] = static_cast<XrmQuark>(row.class_name);
            XrmRepresentation type;
            XrmValue value;
            benchmark::DoNotOptimize(XrmQGetResource(db, names, classes, &type, &value));
        }
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_BareXrmLookups);

}  // namespace

BENCHMARK_MAIN();
