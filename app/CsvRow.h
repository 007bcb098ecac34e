// CsvRow.h — one row of a CsvTable: its key and its text per column name.
#pragma once

#include <map>
#include <string>

namespace Tintora1 {

class CsvRow {
public:
    CsvRow(std::string primaryKey, std::map<std::string, std::string> attributeValueDict);

    const std::string& PrimaryKey() const { return _primaryKey; }

    // The text of a column; empty (logged) when the row has no such column.
    std::string Get(const std::string& attributeKey) const;
    // Replaces the text of an existing column; a missing column is logged and not added.
    void Set(const std::string& attributeKey, std::string value);
    bool Has(const std::string& attributeKey) const { return dict_attributeValue.count(attributeKey) != 0; }

private:
    std::string _primaryKey;
    std::map<std::string, std::string> dict_attributeValue;
};

} // namespace Tintora1
