// The grid window with a large table, the real main window offscreen:
//   BM_GridFirstPaint: a table of 10 000 rows by 6 columns arrives over loopback in records of
//     about 19 000 bytes; the time runs from the host sending the record that carries the CR
//     (the records before it already handled) to the end of the grid window's first paint.
//     Budget: 200 ms.
//   BM_GridSort: the same table in its window, sorted as a click on a header sorts it, by each
//     column in turn, each way in turn; the time runs until the view has painted the new order.
//     Budget: 100 ms.
//
// Run (Release build): build-rel/bench/bench_grid
#include <QHeaderView>
#include <QTimer>
#include <QTreeView>

#include "WindowBench.h"
#include "screen/GridBuilder.h"
#include "windows/GridItemModel.h"
#include "windows/TFrmGrid.h"

namespace vaz::bench {
namespace {

constexpr int kRows = 10000;
constexpr int kColumns = 6;
constexpr size_t kRecordData = 19000; // display bytes per record, after the tag

const char* const kNames[] = {"Jos\xe9 da Silva",  "Maria Concei\xe7\xe3o", "Ant\xf4nio Pereira",
                              "Ana Beatriz Souza", "Jo\xe3o Carlos Lima",   "Francisca Ara\xfajo",
                              "Paulo Henrique",    "Lu\xedza Fernandes"};
const char* const kCities[] = {"S\xe3o Paulo", "Rio de Janeiro", "Belo Horizonte", "Curitiba",
                               "Porto Alegre", "Salvador",       "Recife",         "Bel\xe9m"};
const char* const kStates[] = {"SP", "RJ", "MG", "PR", "RS", "BA", "PE", "PA"};

// ESC 'G', return column 1, six columns (code, name, city, state, limit, date), captions, rows
// in no particular order of any column, CR.
std::string LargeTable() {
    std::string t = "\x1bG01D08E30E20C04D14C10\t";
    t += "C\xf3"
         "digo|Nome|Cidade|UF|Limite|Cadastro|";
    uint32_t x = 2463534242u;
    char row[160];
    for (int i = 0; i < kRows; ++i) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        std::snprintf(row, sizeof row, "%06u|%s %u|%s|%s|%u.%03u,%02u|%02u/%02u/20%02u|", x % 1000000,
                      kNames[x % 8], (x >> 3) % 997, kCities[(x >> 7) % 8], kStates[(x >> 11) % 8],
                      (x >> 13) % 100, (x >> 5) % 1000, x % 100, 1 + (x >> 9) % 28, 1 + (x >> 4) % 12,
                      (x >> 17) % 30);
        t += row;
    }
    return t + '\r';
}

// The table cut into records of display bytes, wherever the cut falls (inside a cell too).
std::vector<std::string> Records(const std::string& table) {
    std::vector<std::string> records;
    for (size_t at = 0; at < table.size(); at += kRecordData)
        records.push_back("007" + table.substr(at, kRecordData));
    return records;
}

// Notes the end of the first paint of a grid window after Arm: a paint event of any widget in a
// TFrmGrid arms a zero timer, which runs once the paint and its flush are done.
class FirstPaint : public QObject {
public:
    FirstPaint() { qApp->installEventFilter(this); }
    ~FirstPaint() override { qApp->removeEventFilter(this); }

    void Arm() {
        armed_ = true;
        painted = false;
        grid = nullptr;
    }
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (armed_ && e->type() == QEvent::Paint && watched->isWidgetType()) {
            if (auto* w = qobject_cast<TFrmGrid*>(static_cast<QWidget*>(watched)->window())) {
                armed_ = false;
                grid = w;
                QTimer::singleShot(0, this, [this] {
                    at = Clock::now();
                    painted = true;
                    if (onPainted) onPainted();
                });
            }
        }
        return false;
    }

    bool painted = false;
    Clock::time_point at;
    TFrmGrid* grid = nullptr;
    std::function<void()> onPainted;

private:
    bool armed_ = false;
};

// The records before the last one, sent and handled: the builder holds every row they complete.
bool SendAllButLast(WindowClient& client, const std::vector<std::string>& records) {
    size_t bars = 0;
    for (size_t i = 0; i + 1 < records.size(); ++i) {
        client.host.SendRecord(1, records[i]);
        bars += static_cast<size_t>(std::count(records[i].begin(), records[i].end(), '|'));
    }
    const int rows = static_cast<int>((bars - kColumns) / kColumns);
    const GridState& grid = client.window->State().grid;
    return ServeUntil([&] { return grid.GridRow == 1 + rows; });
}

void BM_GridFirstPaint(benchmark::State& state) {
    WindowClient client;
    const std::vector<std::string> records = Records(LargeTable());
    FirstPaint paint;
    std::vector<double> us;
    for (auto _ : state) {
        if (!SendAllButLast(client, records)) {
            state.SkipWithError("the table's first records were not handled");
            break;
        }
        paint.Arm();
        bool whole = false;
        paint.onPainted = [&] {
            whole = paint.grid->Model()->Records() == kRows && paint.grid->Model()->columnCount() == kColumns;
            paint.grid->accept(); // as Enter does: the window closes and the reply goes out
        };
        const auto t0 = Clock::now();
        client.host.SendRecord(1, records.back());
        const bool painted = ServeUntil([&] { return paint.painted; });
        if (!painted || !whole) {
            state.SkipWithError("the grid window did not paint the whole table");
            break;
        }
        Record(state, us, paint.at - t0);
        // The reply (the focused row's code padded to 64) shows the table was answered.
        std::optional<host::Frame> frame;
        const bool replied = ServeUntil([&] {
            frame = client.host.NextClientFrame(0ms);
            return frame && frame->kind == 1 && frame->PayloadText().size() == 3 + 64;
        });
        if (!replied || !ServeUntil([&] { return !client.window->Core().Grid().HasWindow(); })) {
            state.SkipWithError("no reply after the window closed");
            break;
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    ReportPercentiles(state, us);
    state.counters["records"] = static_cast<double>(records.size());
}

// The window's modal loop runs inside the handling of the table's last record, so the sorts are
// timed from inside it, once the window has painted.
void BM_GridSort(benchmark::State& state) {
    WindowClient client;
    const std::vector<std::string> records = Records(LargeTable());
    if (!SendAllButLast(client, records)) {
        state.SkipWithError("the table's first records were not handled");
        return;
    }
    FirstPaint paint;
    std::vector<double> us;
    bool started = false;
    bool finished = false;
    paint.onPainted = [&] {
        if (started) return;
        started = true;
        TFrmGrid* grid = paint.grid;
        QTreeView* view = grid->View();
        int turn = 0;
        for (auto _ : state) {
            const int column = turn % kColumns;
            const Qt::SortOrder order = (turn / kColumns) % 2 == 0 ? Qt::AscendingOrder : Qt::DescendingOrder;
            ++turn;
            paint.Arm();
            const auto t0 = Clock::now();
            view->sortByColumn(column, order); // what a click on the header does
            const bool painted = ServeUntil([&] { return paint.painted; });
            if (!painted || grid->Model()->SortColumn() != column || grid->Model()->SortOrder() != order) {
                state.SkipWithError("the view did not paint the sorted table");
                break;
            }
            Record(state, us, paint.at - t0);
        }
        grid->accept();
        finished = true;
    };
    paint.Arm();
    client.host.SendRecord(1, records.back());
    if (!ServeUntil([&] { return finished; }, 120s)) state.SkipWithError("the grid window never painted");
    ServeUntil([&] { return !client.window->Core().Grid().HasWindow(); });
    ReportPercentiles(state, us);
}

BENCHMARK(BM_GridFirstPaint)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_GridSort)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(36);

} // namespace
} // namespace vaz::bench

int main(int argc, char** argv) {
    return vaz::bench::RunWindowBenchmarks(argc, argv);
}
