#pragma once
// The main window's part of the page benchmarks: a recording of two four-channel heads
// started through the receive handler, and an accessibility client's first walk of the tables.
#include "app/mainform.h"
#include "bench_common.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QApplication>
#include <cstdio>

namespace bench {

// Starts the recording and feeds `preload` rows, counting samples in `n`; false when the
// header was not taken.
inline bool StartTwoHeadRecording(kvr::TMainForm& f, int preload, int& n)
{
    for (kvr::Sensor* s : {&f.KVR.Sensor1, &f.KVR.Sensor2}) {
        s->connected = s->ShowSum = true;
        s->NumberOfChannels = 4;
    }
    f.Parser.Receive(TwoHeadHeaderLine() + QStringLiteral("\r\n"));
    if (!f.ReadData) {
        std::fprintf(stderr, "header not taken\n");
        return false;
    }
    for (int i = 0; i < preload; ++i) f.Parser.Receive(TwoHeadDataLine(n++));
    QApplication::processEvents();
    return true;
}

// A client that walks every cell of the tables once, as a screen reader or a test driver
// does: from then on the accessible tables keep an entry for every cell they handed out.
// The number of cells walked; 0 without the bridge.
inline long WalkAccessibleTables(kvr::TMainForm& f)
{
    long walked = 0;
    if (!QAccessible::isActive()) return walked;
    for (QWidget* v : f.findChildren<QAbstractItemView*>()) {
        QAccessibleInterface* table = QAccessible::queryAccessibleInterface(v);
        if (!table || table->role() != QAccessible::Table) continue;
        for (int i = 0, c = table->childCount(); i < c; ++i)
            if (table->child(i)) ++walked;
    }
    return walked;
}

} // namespace bench
