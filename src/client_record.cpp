/*
 * Finds the field a result column fills: an exact column-name match in kClientFields wins over a
 * field-name match, else nullptr.
 */
#include "client_record.h"

namespace quillotrax {

const FieldSpec* FieldForColumn(std::string_view column_name) {
  for (const FieldSpec& field : kClientFields) {
    if (field.column_name == column_name) return &field;
  }
  for (const FieldSpec& field : kClientFields) {
    if (field.field_name == column_name) return &field;
  }
  return nullptr;
}

}  // namespace quillotrax
