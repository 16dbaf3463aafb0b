#pragma once
// The menus of the benchmarks' orders, as the platform's menu text holds them.
#include <initializer_list>
#include <string>
#include <utility>

// One dish: the basic option with its price, then each extra option with its item and price.
inline std::string MenuDish(const std::string& name, int count, const std::string& basic, int price,
                            std::initializer_list<std::pair<const char*, const char*>> extras) {
    std::string text = "<tr><menu>" + name + "</menu><menucount>" + std::to_string(count) +
                       "</menucount><menuprice>" + std::to_string(price) +
                       "</menuprice><option>기본</option><item>" + basic +
                       "</item><itemamount>1</itemamount><itemprice>0</itemprice>"
                       "<package>N</package>";
    for (const auto& [group, item] : extras)
        text.append("<option>")
            .append(group)
            .append("</option><item>")
            .append(item)
            .append("</item><itemamount>1</itemamount><itemprice>500</itemprice>");
    return text + "</tr>";
}
