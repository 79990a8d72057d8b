// Rewrites a host's expression over record fields into the script the
// engine runs: every field name becomes f(k) for its field index k, the name
// FEATUREID (when no field has it) becomes f(999999), and LIKE( becomes
// f.Like(. Quoted text is copied as it stands.
#ifndef KORVEL_DATASOURCES_EXPRESSION_TRANSLATEEXPRESSION_H
#define KORVEL_DATASOURCES_EXPRESSION_TRANSLATEEXPRESSION_H

#include <string>
#include <string_view>

namespace korvel {

struct IFieldDesc;

// The index of the field called `name` without regard to case (the first
// one wins; an empty name matches nothing), kFeatureIdField for "FEATUREID"
// when no field has that name, else -1. `fields` may be null.
int LookUpField(IFieldDesc* fields, std::u16string_view name);

// The translated expression. Names are runs of ASCII letters, digits and
// "_" and of any unit from U+0080 up, so field names in every script are
// found. A name glued to a quote or an apostrophe is copied unchanged.
std::u16string TranslateExpression(IFieldDesc* fields, std::u16string_view text);

}  // namespace korvel

#endif
