/*
 * Maps dBASE type letters to field types; only capital letters match.
 */
#include "datasources/IGeoDS.h"

namespace korvel {

int FieldTypeFromDbfLetter(char letter, int decimals) {
    switch (letter) {
        case 'C': return FieldType::Char;
        // N with 2 decimals becomes Double, with 0 Integer; the other letters ignore decimals.
        case 'N': return decimals > 0 ? FieldType::Double : FieldType::Integer;
        case 'F': return FieldType::Double;
        case 'L': return FieldType::Boolean;
        case 'D': return FieldType::Date;
        default: return FieldType::Unknown;
    }
}

}  // namespace korvel
