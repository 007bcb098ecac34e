// CsvTable.h — the app's small CSV model: a header of column names and rows by key.
//
// Text format: one record per line (lines end with LF, CR or CR LF). The first line names
// the columns, separated by ","; the first column holds the row keys. Every further line is
// a row: field 1 is its key (white space around it trimmed), field k is its text in column
// k, kept exactly, white space included. There is no quoting, so a text cannot hold a
// comma; fields beyond the header are ignored. The first row with a key wins.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/CsvRow.h"

namespace Tintora1 {

class CsvTable {
public:
    CsvTable(std::string tableName, std::vector<std::string> allKeys);

    // Parses a table from the text of a resource.
    static CsvTable CreateCsvTable(std::string tableName, std::string_view text);

    const std::string& TableName() const { return _tableName; }
    // Every header column name in header order, the key column's included.
    const std::vector<std::string>& AllKeys() const { return _allKeys; }

    // The row of a key; null (logged) when there is none.
    const CsvRow* Get(const std::string& rowPrimaryKey) const;
    // Adds a row under its own key; a key that differs from the row's, or one already
    // present, is logged and nothing is stored.
    void Set(const std::string& rowPrimaryKey, CsvRow row);
    size_t RowCount() const { return dict_Rows.size(); }

private:
    std::string _tableName;
    std::vector<std::string> _allKeys;
    std::map<std::string, CsvRow> dict_Rows;
};

} // namespace Tintora1
