#pragma once
// What the live grid's cells show, measured with the grid's own font against each cell's
// rectangle on screen, whatever fonts the machine has.
#include <QAbstractItemModel>
#include <QFontMetrics>
#include <QString>

#include "display/livegrid.h"

namespace livegrid_cells {

// Empty when every shown row's cells are inside the grid, each value and dose shows whole, and
// each label shows whole or, when it does not fit, ends in "…" inside its cell with its whole
// text as the tool tip; otherwise what is wrong.
inline QString WhatIsCut(const kvr::LiveGrid& g)
{
    const QFontMetrics fm(g.font());
    for (int row = 1; row < g.rowCount(); ++row) {
        if (g.isRowHidden(row)) continue;
        for (int col = 0; col < g.columnCount(); ++col) {
            const QModelIndex index = g.model()->index(row, col);
            const QRect cell = g.visualRect(index);
            const QString whole = g.Cell(col, row), shown = g.ShownText(col, row);
            const QString where = QString("cell %1,%2 (%3 px): ").arg(col).arg(row).arg(cell.width());
            if (!g.viewport()->rect().contains(cell)) return where + "outside the grid";
            // The view's own rectangle of the cell leaves out the grid line; the text starts 2
            // pixels right of its corner.
            const int room = cell.width() - 2;
            if (fm.horizontalAdvance(shown) > room)
                return where + QString("\"%1\" needs %2 px").arg(shown).arg(fm.horizontalAdvance(shown));
            const QString tip = g.model()->data(index, Qt::ToolTipRole).toString();
            if (col != 0 || fm.horizontalAdvance(whole) <= room) {
                if (shown != whole) return where + QString("\"%1\" shows as \"%2\"").arg(whole, shown);
                if (!tip.isEmpty()) return where + QString("\"%1\" has the tool tip \"%2\"").arg(whole, tip);
            } else {
                if (!shown.endsWith(QChar(0x2026)) || !whole.startsWith(shown.chopped(1)))
                    return where + QString("\"%1\" shows as \"%2\"").arg(whole, shown);
                if (tip != whole) return where + QString("\"%1\" has the tool tip \"%2\"").arg(whole, tip);
            }
        }
    }
    return QString();
}

} // namespace livegrid_cells
