#pragma once
#include <cstdint>
#include <optional>

#include "dos/init_result.h"
#include "textui/screen.h"
#include "textui/text_window.h"

namespace screens {

// The chart of the text attributes 00-7F, each cell written in its own attribute, in a
// double-topped frame at columns 1-51, rows 13-22. Fails as OpenWindow does (nothing is
// drawn then).
dos::InitResult ShowAttributeChart(textui::TextWindow& chart, textui::Screen& screen);

// The attribute whose cell shows at screen column x, row y: each cell's blank before its
// digits and its two digits, and the row's closing blank as its last cell's; none outside
// the interior.
std::optional<std::uint8_t> ChartAttributeAt(int x, int y);

}  // namespace screens
