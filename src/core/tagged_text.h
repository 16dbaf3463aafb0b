#pragma once
#include <string>

// The tagged text that screens, the main window and the dispatchers hand each other:
// "<NAME>value</NAME>" elements one after another, no separators. Values are written with
// "&", "<" and ">" escaped as "&amp;", "&lt;" and "&gt;", so a value can never end its own
// element or open another one; reading undoes exactly those three.

// The value of the first "<name>" element: the text up to the first "</name>" after it,
// unescaped; "" when the element is missing or not closed.
std::string TaggedValue(const std::string& text, const std::string& name);
// The same into value, when the text has a "<name>" element (an empty one too); false, value
// untouched, when it has none: a reply that left an element out is told from one that sent it
// empty.
bool FindTaggedValue(const std::string& text, const std::string& name, std::string& value);

// Appends "<name>value</name>" to out, the value escaped.
void AppendTag(std::string& out, const std::string& name, const std::string& value);
