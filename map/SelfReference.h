// Whether a value an object is asked to keep refers to that object itself.
//
// Objects here are reference counted: an object that keeps a counted
// reference to itself (a Map whose back map is the Map, a Layer whose Tag
// is the Layer) can never reach a count of zero and is never freed. Setters
// that keep arbitrary objects refuse such a value. A cycle through several
// objects is not looked for, as in any counted object model.
#ifndef KORVEL_MAP_SELFREFERENCE_H
#define KORVEL_MAP_SELFREFERENCE_H

#include <korvel/automation.h>

namespace korvel {

// True when `a` and `b` are the same object (compared by their IUnknown
// identity). Null pointers are never the same object.
bool IsSameObject(IUnknown* a, IUnknown* b);

// True when `value` holds `self`: as its object, or as an element of an
// array of objects or variants, at any depth.
bool VariantRefersTo(const VARIANT& value, IUnknown* self);

}  // namespace korvel

#endif
