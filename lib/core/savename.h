#pragma once

#include <string>
#include <string_view>

namespace rectfit {

/// The name a save dialog's choice is written under: `suffix` added unless the name already ends
/// in it, in any letter case (a name chosen from the list carries it already: pts.txt stays
/// pts.txt, PTS.TXT too).
inline std::string WithSuffix(std::string_view chosen, std::string_view suffix) {
  const auto lower = [](char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  };
  bool ends = chosen.size() >= suffix.size();
  for (std::size_t i = 0; ends && i < suffix.size(); ++i)
    ends = lower(chosen[chosen.size() - suffix.size() + i]) == lower(suffix[i]);
  std::string name(chosen);
  if (!ends) name += suffix;
  return name;
}

}  // namespace rectfit
