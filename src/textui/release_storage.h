#pragma once
#include <vector>

namespace textui {

// Empties a vector and gives its storage back: a disposed window owns no buffer, as it did
// before it was opened (clear() alone keeps the capacity).
template <typename T>
void ReleaseStorage(std::vector<T>& v) {
  std::vector<T>().swap(v);
}

}  // namespace textui
