#pragma once
// The appearance a grid import left in a grid, as text for griddump
// --appearance and for tests against expected dumps. One item a line,
// tab-separated, the section word first; cells by their A1 names (column and
// row plus one), tab, CR, LF and backslash written \t \r \n \\:
//   format   A1  font name  size  styles  font colour  background  rotation  alignment
//   rowcolor 5   colour  font colour
//   comment  A1  text
//   picture  A1  cells it covers (A1:C4)  bitmap size ("W x H px")
//   outline  node row  rows spanned
// Colours are #RRGGBB, "none" for no colour and empty for the grid's own;
// styles are the words bold, italic, underline, strikeout; an outline node's
// row is the grid row (0-based).
#include <functional>
#include <string>

namespace zv {
class TCellGrid;
}

namespace vf {

// Appends the lines to out; with flush, hands out over whenever it has grown
// past 64 KiB (flush writes it and empties it), so that a large grid's dump
// is not held whole.
void DumpGridAppearance(const zv::TCellGrid& grid, std::string& out,
                        const std::function<void(std::string&)>& flush = {});

} // namespace vf
