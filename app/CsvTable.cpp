/*
 * Parses comma-separated text into rows that are looked up by key. CreateCsvTable strips the
 * byte-order mark, cuts the text into lines, takes the column names from the first and builds one
 * CsvRow from each further line. Rows enter through Set, which enforces matching and unique keys.
 * Empty text gives a table with neither columns nor rows.
 */
#include "app/CsvTable.h"

#include "platform/log.h"

namespace Tintora1 {

namespace {

// The returned views point into the caller's text, which must outlive them. For "a\r\nb" the CR at
// index 1 ends "a", the LF is skipped with it, and start moves to 3, where "b" begins.
std::vector<std::string_view> splitLines(std::string_view text) {
    std::vector<std::string_view> lines;
    size_t start = 0;
    size_t i = 0;
    while (i < text.size()) {
        if (text[i] == '\r' || text[i] == '\n') {
            lines.push_back(text.substr(start, i - start));
            if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
            start = ++i;
        } else {
            ++i;
        }
    }
    // A final line without an ending still counts; a text that ends with a line break
    // has no empty line after it.
    if (start < text.size())
        lines.push_back(text.substr(start));
    return lines;
}

// The result has at least one field, which is why CreateCsvTable can read fields[0] without a
// check: "a,,b" gives "a", "" and "b", and an empty line gives one empty field.
std::vector<std::string> splitFields(std::string_view line) {
    std::vector<std::string> fields;
    size_t start = 0;
    while (true) {
        size_t comma = line.find(',', start);
        if (comma == std::string_view::npos) {
            fields.emplace_back(line.substr(start));
            return fields;
        }
        fields.emplace_back(line.substr(start, comma - start));
        start = comma + 1;
    }
}

std::string trim(std::string_view s) {
    const char* space = " \t\r\n\v\f";
    size_t first = s.find_first_not_of(space);
    if (first == std::string_view::npos)
        return {};
    size_t last = s.find_last_not_of(space);
    return std::string(s.substr(first, last - first + 1));
}

} // namespace

CsvTable::CsvTable(std::string tableName, std::vector<std::string> allKeys)
    : _tableName(std::move(tableName)), _allKeys(std::move(allKeys)) {}

CsvTable CsvTable::CreateCsvTable(std::string tableName, std::string_view text) {
    // A UTF-8 byte-order mark would otherwise become part of the key column's name.
    if (text.substr(0, 3) == "\xEF\xBB\xBF")
        text.remove_prefix(3);
    std::vector<std::string_view> lines = splitLines(text);
    if (lines.empty())
        return CsvTable(std::move(tableName), {});
    CsvTable table(std::move(tableName), splitFields(lines[0]));
    for (size_t i = 1; i < lines.size(); ++i) {
        std::vector<std::string> fields = splitFields(lines[i]);
        // The key is trimmed here, so lookups must use the trimmed form; a blank line becomes a
        // row with an empty key.
        std::string key = trim(fields[0]);
        std::map<std::string, std::string> values;
        // Column 0 is the key and is not stored as an attribute. A short line leaves its last
        // columns out: with the header "id,a,b", the line "7,x" gives row 7 only a = "x", so
        // Get("b") on it logs and returns empty text.
        for (size_t k = 1; k < table._allKeys.size() && k < fields.size(); ++k)
            values[table._allKeys[k]] = fields[k];
        table.Set(key, CsvRow(key, std::move(values)));
    }
    return table;
}

const CsvRow* CsvTable::Get(const std::string& rowPrimaryKey) const {
    auto it = dict_Rows.find(rowPrimaryKey);
    if (it == dict_Rows.end()) {
        plat::logWarning("该表中没有查找到与给定主键匹配的CsvRow对象,rowPrimaryKey=[" + rowPrimaryKey + "]");
        return nullptr;
    }
    // Map nodes stay in place when other rows are added, so the pointer remains usable while the
    // table exists.
    return &it->second;
}

void CsvTable::Set(const std::string& rowPrimaryKey, CsvRow row) {
    if (rowPrimaryKey != row.PrimaryKey()) {
        plat::logWarning("给定的主键与CsvRow对象的主键不一致");
        return;
    }
    // emplace alone would also keep the earlier row, but without a log entry for the duplicate.
    if (dict_Rows.count(rowPrimaryKey)) {
        plat::logWarning("该表中已经包含有相同主键CsvRow对象");
        return;
    }
    dict_Rows.emplace(rowPrimaryKey, std::move(row));
}

} // namespace Tintora1
