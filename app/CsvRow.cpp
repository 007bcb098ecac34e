/*
 * Holds one row's texts by column name, with the set of columns fixed at construction: Get and Set
 * log an unknown column and leave the row unchanged.
 */
#include "app/CsvRow.h"

#include "platform/log.h"

namespace Tintora1 {

CsvRow::CsvRow(std::string primaryKey, std::map<std::string, std::string> attributeValueDict)
    : _primaryKey(std::move(primaryKey)), dict_attributeValue(std::move(attributeValueDict)) {}

std::string CsvRow::Get(const std::string& attributeKey) const {
    auto it = dict_attributeValue.find(attributeKey);
    if (it == dict_attributeValue.end()) {
        plat::logWarning("该CsvRow对象不包含该属性：" + attributeKey);
        // A column that exists but holds no text also returns an empty string, so use Has to tell
        // the two apart.
        return {};
    }
    return it->second;
}

void CsvRow::Set(const std::string& attributeKey, std::string value) {
    auto it = dict_attributeValue.find(attributeKey);
    if (it == dict_attributeValue.end()) {
        plat::logWarning("该CsvRow对象不包含该属性：" + attributeKey);
        return;
    }
    it->second = std::move(value);
}

} // namespace Tintora1
