#pragma once
#include <json/value.h>

#include <string>

// The ordered menu of a platform order as MenuDetailText, the tagged text that the order
// screens, the printers and the exports read by searching for its tags:
//
//   <orderlist>
//     <tr><menu>NAME</menu><menucount>N</menucount> one part per option ... </tr> per menu
//   </orderlist>
//
// all on one line and, unlike the tagged text between screens, with the values unescaped:
// stored orders and the maker's programs have always read it that way. A "<" or ">" of a
// name therefore becomes "＜" or "＞" here, before the text is stored, so the stored text, the
// tickets, the lists and both exports read the same elements (texts stored before stay as
// they are).
//
// A basic option (group "기본" or "가격") gives <menuprice> with its price ("0" without one),
// then, when it names an item, <option>, <item>, <itemamount>1</itemamount> and
// <itemprice>0</itemprice>, then <package>N</package>. Any other option gives <option> with
// its group, <item> when it names an item, and <itemamount>1</itemamount> with <itemprice>
// when it has a price. A menu without a basic option ends with
// <menuprice>0</menuprice><package>N</package>.
//
// Reads "goods" of the order object: "sb_name", "sb_cnt" and "option" with "sbl_group_name",
// "sbl_name" and "sbl_price". Names must be strings; the quantity and the price may come as a
// string or a number. Throws JsonDecodeError for any other member type.
std::string MenuDetailText(const Json::Value& order);

// A member read as a whole number the way the platform's texts are read: a string up to its
// first character that is not a digit (after blanks and a sign), a number cut to its whole
// part; 0 when absent, null or without digits. Throws JsonDecodeError for other types.
int ReadWholeNumber(const Json::Value& holder, const char* name);
