// The grid window's rows: the table's cells, their order after sorting, and the groups.
#include "windows/GridItemModel.h"

#include <QBrush>
#include <QCollator>
#include <QColor>
#include <QFont>
#include <algorithm>
#include <map>
#include <numeric>

namespace vaz {

namespace {

// Code page 1252 differs from Latin-1 in 0x80-0x9F.
constexpr char16_t kHigh[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

constexpr quintptr kTopLevel = 0;

} // namespace

QString FromCp1252(const std::string& bytes) {
    QString text(static_cast<qsizetype>(bytes.size()), Qt::Uninitialized);
    QChar* out = text.data();
    for (const char c : bytes) {
        const auto b = static_cast<uint8_t>(c);
        *out++ = QChar(b >= 0x80 && b < 0xA0 ? kHigh[b - 0x80] : char16_t(b));
    }
    return text;
}

GridItemModel::GridItemModel(QObject* parent) : QAbstractItemModel(parent) {}

void GridItemModel::Load(const GridTable& table) {
    beginResetModel();
    columns_ = static_cast<int>(table.columns.size());
    records_ = static_cast<int>(table.RowCount());
    captions_.clear();
    alignments_.clear();
    for (const GridColumnSpec& c : table.columns) {
        captions_ << FromCp1252(c.caption);
        alignments_.push_back(c.alignment);
    }
    cells_.clear();
    cells_.reserve(static_cast<size_t>(records_) * columns_);
    for (size_t i = 0; i < static_cast<size_t>(records_) * columns_; ++i)
        cells_.push_back(FromCp1252(table.cells[i]));
    sortColumn_ = -1;
    groupColumn_ = -1;
    Arrange();
    endResetModel();
}

Qt::Alignment GridItemModel::Alignment(int column) const {
    switch (alignments_[column]) {
    case GridAlignment::Centre: return Qt::AlignHCenter | Qt::AlignVCenter;
    case GridAlignment::Right: return Qt::AlignRight | Qt::AlignVCenter;
    case GridAlignment::Left: break;
    }
    return Qt::AlignLeft | Qt::AlignVCenter;
}

// The records in the chosen order; a stable sort keeps the order of arrival among equal texts.
std::vector<int> GridItemModel::SortedRecords() const {
    std::vector<int> order(records_);
    std::iota(order.begin(), order.end(), 0);
    if (sortColumn_ < 0) return order;
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::vector<QCollatorSortKey> keys;
    keys.reserve(records_);
    for (int r = 0; r < records_; ++r)
        keys.push_back(collator.sortKey(Text(r, sortColumn_)));
    const bool ascending = sortOrder_ == Qt::AscendingOrder;
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        const int c = keys[a].compare(keys[b]);
        return ascending ? c < 0 : c > 0;
    });
    return order;
}

void GridItemModel::Arrange() {
    order_ = SortedRecords();
    groups_.clear();
    if (groupColumn_ < 0) return;
    // Groups in the grouping column's order (its own sort direction when it is also the sorted
    // column), rows inside a group in the sorted order.
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::map<QString, int> index;
    for (const int r : order_) {
        const QString& value = Text(r, groupColumn_);
        auto [it, added] = index.try_emplace(value, static_cast<int>(groups_.size()));
        if (added) groups_.push_back(Group{value, {}});
        groups_[it->second].records.push_back(r);
    }
    const bool descending = sortColumn_ == groupColumn_ && sortOrder_ == Qt::DescendingOrder;
    std::stable_sort(groups_.begin(), groups_.end(), [&](const Group& a, const Group& b) {
        const int c = collator.compare(a.value, b.value);
        return descending ? c > 0 : c < 0;
    });
}

void GridItemModel::sort(int column, Qt::SortOrder order) {
    if (column >= columns_) return;
    emit layoutAboutToBeChanged();
    const QModelIndexList before = persistentIndexList();
    std::vector<int> records;
    for (const QModelIndex& i : before)
        records.push_back(RecordOf(i));
    sortColumn_ = column;
    sortOrder_ = order;
    Arrange();
    QModelIndexList after;
    for (size_t i = 0; i < records.size(); ++i) {
        const QModelIndex row = records[i] < 0 ? QModelIndex() : IndexOfRecord(records[i]);
        after << (row.isValid() ? index(row.row(), before[i].column(), row.parent()) : QModelIndex());
    }
    changePersistentIndexList(before, after);
    emit layoutChanged();
}

void GridItemModel::GroupBy(int column) {
    if (column >= columns_) return;
    beginResetModel();
    groupColumn_ = column;
    Arrange();
    endResetModel();
}

int GridItemModel::columnCount(const QModelIndex&) const {
    return columns_;
}

int GridItemModel::rowCount(const QModelIndex& parent) const {
    if (!parent.isValid()) return groupColumn_ < 0 ? records_ : static_cast<int>(groups_.size());
    if (groupColumn_ < 0 || parent.internalId() != kTopLevel || parent.column() != 0) return 0;
    return static_cast<int>(groups_[parent.row()].records.size());
}

QModelIndex GridItemModel::index(int row, int column, const QModelIndex& parent) const {
    if (row < 0 || column < 0 || column >= columns_ || row >= rowCount(parent)) return {};
    if (!parent.isValid()) return createIndex(row, column, kTopLevel);
    return createIndex(row, column, static_cast<quintptr>(parent.row()) + 1);
}

QModelIndex GridItemModel::parent(const QModelIndex& child) const {
    if (!child.isValid() || child.internalId() == kTopLevel) return {};
    return createIndex(static_cast<int>(child.internalId() - 1), 0, kTopLevel);
}

bool GridItemModel::IsGroupRow(const QModelIndex& index) const {
    return index.isValid() && groupColumn_ >= 0 && index.internalId() == kTopLevel;
}

int GridItemModel::RecordOf(const QModelIndex& index) const {
    if (!index.isValid() || IsGroupRow(index)) return -1;
    if (groupColumn_ < 0) return order_[index.row()];
    return groups_[index.internalId() - 1].records[index.row()];
}

QModelIndex GridItemModel::IndexOfRecord(int record) const {
    if (groupColumn_ < 0) {
        const auto it = std::find(order_.begin(), order_.end(), record);
        return it == order_.end() ? QModelIndex() : index(static_cast<int>(it - order_.begin()), 0);
    }
    for (size_t g = 0; g < groups_.size(); ++g) {
        const auto& rs = groups_[g].records;
        const auto it = std::find(rs.begin(), rs.end(), record);
        if (it != rs.end()) return index(static_cast<int>(it - rs.begin()), 0, index(static_cast<int>(g), 0));
    }
    return {};
}

QString GridItemModel::GroupText(int group) const {
    const Group& g = groups_[group];
    return QStringLiteral("%1: %2 (%3)").arg(captions_[groupColumn_].trimmed(), g.value).arg(g.records.size());
}

QVariant GridItemModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) return {};
    if (IsGroupRow(index)) {
        switch (role) {
        case Qt::DisplayRole: return index.column() == 0 ? GroupText(index.row()) : QString();
        case Qt::BackgroundRole: return QBrush(QColor(QRgb(kGroupRowBackground)));
        case Qt::ForegroundRole: return QBrush(Qt::black);
        default: return {};
        }
    }
    switch (role) {
    case Qt::DisplayRole: return Text(RecordOf(index), index.column());
    case Qt::TextAlignmentRole: return QVariant::fromValue(Alignment(index.column()));
    case Qt::BackgroundRole: return QBrush(QColor(QRgb(kCellBackground)));
    case Qt::ForegroundRole: return QBrush(Qt::black);
    default: return {};
    }
}

QVariant GridItemModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= columns_) return {};
    if (role == Qt::DisplayRole) return captions_[section];
    if (role == Qt::TextAlignmentRole) return QVariant::fromValue(Alignment(section));
    return {};
}

Qt::ItemFlags GridItemModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (!IsGroupRow(index)) flags |= Qt::ItemNeverHasChildren;
    return flags;
}

std::vector<GridItemModel::Line> GridItemModel::DisplayedLines(const std::function<bool(int)>& expanded) const {
    std::vector<Line> lines;
    if (groupColumn_ < 0) {
        lines.reserve(order_.size());
        for (const int r : order_)
            lines.push_back({r, -1});
        return lines;
    }
    for (size_t g = 0; g < groups_.size(); ++g) {
        lines.push_back({-1, static_cast<int>(g)});
        if (!expanded(static_cast<int>(g))) continue;
        for (const int r : groups_[g].records)
            lines.push_back({r, static_cast<int>(g)});
    }
    return lines;
}

int GridItemModel::DisplayedPosition(const QModelIndex& index, const std::function<bool(int)>& expanded) const {
    if (!index.isValid()) return -1;
    if (groupColumn_ < 0) return index.row();
    const int group = IsGroupRow(index) ? index.row() : static_cast<int>(index.internalId() - 1);
    int position = 0;
    for (int g = 0; g < group; ++g)
        position += 1 + (expanded(g) ? static_cast<int>(groups_[g].records.size()) : 0);
    return IsGroupRow(index) ? position : position + 1 + index.row();
}

} // namespace vaz
