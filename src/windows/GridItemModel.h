// The table of a grid window as a Qt item model: sorted, optionally grouped by one column.
#pragma once

#include <QAbstractItemModel>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

#include "screen/GridTable.h"

namespace vaz {

// Top-level rows are the data rows, or, while grouped, one group row per distinct value of the
// grouping column with that group's data rows as children. The model never changes a cell; it
// only orders the rows (sort) and gathers them (group). Sorting compares texts with the locale's
// collation; groups follow the grouping column's own order.
class GridItemModel : public QAbstractItemModel {
    Q_OBJECT
public:
    explicit GridItemModel(QObject* parent = nullptr);

    // Takes the table's captions, alignments and cells (code page 1252) and forgets any order.
    void Load(const GridTable& table);

    int columnCount(const QModelIndex& parent = {}) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

    // Groups by one column (-1: no grouping). Groups are sorted by their value.
    void GroupBy(int column);
    int GroupColumn() const { return groupColumn_; }
    int GroupingColumnCount() const { return groupColumn_ < 0 ? 0 : 1; }
    int SortColumn() const { return sortColumn_; }
    Qt::SortOrder SortOrder() const { return sortOrder_; }

    int Records() const { return records_; }
    const QString& Text(int record, int column) const { return cells_[record * columns_ + column]; }
    const QString& Caption(int column) const { return captions_[column]; }
    Qt::Alignment Alignment(int column) const;

    bool IsGroupRow(const QModelIndex& index) const;
    // The record a data row shows; -1 for a group row or an invalid index.
    int RecordOf(const QModelIndex& index) const;
    // The index of a record's row (column 0).
    QModelIndex IndexOfRecord(int record) const;

    // Each row's place as displayed, from 0: group rows count, rows of collapsed groups do not.
    // expanded tells whether a group row (by top-level row) is expanded.
    int DisplayedPosition(const QModelIndex& index, const std::function<bool(int)>& expanded) const;

    // The rows as displayed, top to bottom: (record or -1 for a group row, group index or -1).
    struct Line {
        int record;
        int group;
    };
    std::vector<Line> DisplayedLines(const std::function<bool(int)>& expanded) const;
    QString GroupText(int group) const;

    static constexpr int kGroupRowBackground = 0xF1EFE2; // 241, 239, 226
    static constexpr int kCellBackground = 0xD9EAF7;     // 217, 234, 247

private:
    struct Group {
        QString value;
        std::vector<int> records;
    };
    void Arrange();
    std::vector<int> SortedRecords() const;

    int columns_ = 0;
    int records_ = 0;
    QStringList captions_;
    std::vector<GridAlignment> alignments_;
    std::vector<QString> cells_;
    int sortColumn_ = -1;
    Qt::SortOrder sortOrder_ = Qt::AscendingOrder;
    int groupColumn_ = -1;
    std::vector<int> order_;     // records in display order when not grouped
    std::vector<Group> groups_;  // while grouped
};

// Code page 1252 bytes as text.
QString FromCp1252(const std::string& bytes);

} // namespace vaz
