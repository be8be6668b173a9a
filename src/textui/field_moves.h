#pragma once
#include <cstddef>
#include <cstdint>
#include <span>

#include "textui/entry_fields.h"

namespace textui {

// How movement goes on past the first and last field and past the top and bottom row.
enum class WrapMode : std::uint8_t {
  StopAtEdges,  // it stays in the current field
  WrapAround,   // it continues at the other end
};

// A movement from one field to another.
enum class FieldMove : std::uint8_t { Next, Previous, Up, Down, Top, Bottom, First, Last };

// The field that a move from field `from` lands on, the cursor standing at interior column
// `column`. Next and previous go by the order of the fields, first and last to either end of
// it. Up and down go to the nearest row above or below that holds a field, top and bottom
// to the first and last such row; in that row, to the field starting furthest right without
// starting right of the column, else the row's first field. Past an edge the move continues
// at the other end with WrapAround, and stays with StopAtEdges.
std::size_t FieldAfterMove(std::span<const ByteField> fields, std::size_t from, FieldMove move,
                           int column, WrapMode wrap);

}  // namespace textui
